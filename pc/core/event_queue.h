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
  using Id = std::uint64_t;

  // The event is cancelled when the registration is released or destroyed before it runs.
  [[nodiscard]] Registration schedule(Nanos when, Callback callback);

  Nanos nextTime() const {
    if (cancelled_ != 0) dropCancelledFirst();
    return heap_.empty() ? kNever : heap_.front().when;
  }
  bool empty() const { return nextTime() == kNever; }

  // Removes the earliest event if it is due at or before `limit`; returns false if none is.
  bool popDue(Nanos limit, Nanos& due, Callback& callback);

 private:
  // The callback lives in the heap itself: the few events pending at a time (a device has one
  // or two) make finding one to cancel a short scan, and scheduling and running one needs no
  // lookup or allocation of its own.
  struct Entry {
    Nanos when;
    Id id;
    Callback callback;  // empty once cancelled
    bool operator>(const Entry& o) const { return when != o.when ? when > o.when : id > o.id; }
  };
  // Cancelling an event that already ran or was cancelled is harmless.
  void cancel(Id id);
  void dropCancelledFirst() const;
  void compact();

  // A min-heap under std::greater; cancelled entries stay until they come first or outnumber
  // the others.
  mutable std::vector<Entry> heap_;
  mutable std::size_t cancelled_ = 0;
  Id nextId_ = 1;
};

}  // namespace pc
