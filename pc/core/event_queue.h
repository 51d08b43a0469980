#pragma once
// Future happenings of the devices, ordered by absolute virtual time. Events with equal times
// run in the order they were scheduled, which keeps runs deterministic.
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/core/costs.h"
#include "pc/core/registration.h"

namespace pc {

class EventQueue {
 public:
  using Callback = std::function<void(Nanos due)>;

  // The event is cancelled when the registration is released or destroyed before it runs.
  [[nodiscard]] Registration schedule(Nanos when, Callback callback);

  // Places in the order of equal times, taken now for `count` events to be scheduled later
  // (a script played one event at a time): scheduled with scheduleReserved(when, first + k, …),
  // event k runs among equal times where it would have, scheduled now.
  std::uint64_t reserveOrder(std::uint64_t count);
  [[nodiscard]] Registration scheduleReserved(Nanos when, std::uint64_t order, Callback callback);

  Nanos nextTime() const { return heap_.empty() ? kNever : heap_.front().when; }
  bool empty() const { return heap_.empty(); }
  // Events scheduled and neither run nor cancelled.
  std::size_t size() const { return heap_.size(); }

  // Removes the earliest event if it is due at or before `limit`; returns false if none is.
  bool popDue(Nanos limit, Nanos& due, Callback& callback);

 private:
  // The callback lives in the heap itself, so scheduling and running an event needs no lookup
  // or allocation of its own. Each pending event holds a slot that knows where in the heap it
  // is: cancelling one takes it out at once, whatever else is pending (a script's many keys).
  struct Entry {
    Nanos when;
    std::uint64_t order;  // scheduling order, for ties
    std::uint32_t slot;
    Callback callback;
  };
  struct Slot {
    std::uint32_t position;
    // The order of the event holding the slot; a registration that names another is stale.
    std::uint64_t holder;
  };
  // A registration carries its slot in the low bits and its event's order above them.
  static constexpr int kSlotBits = 24;
  static constexpr std::uint64_t kSlotMask = (std::uint64_t{1} << kSlotBits) - 1;

  // Cancelling an event that already ran or was cancelled is harmless.
  void cancel(std::uint64_t registration);
  void removeAt(std::size_t position);
  void freeSlot(std::uint32_t slot);
  void siftUp(std::size_t position);
  void siftDown(std::size_t position);
  void put(std::size_t position, Entry&& entry);

  std::vector<Entry> heap_;  // a min-heap on (when, order)
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::uint64_t nextOrder_ = 1;
};

}  // namespace pc
