#pragma once
// Future happenings of the devices, ordered by absolute virtual time. Events with equal times
// run in the order they were scheduled, which keeps runs deterministic.
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <unordered_set>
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

  Nanos nextTime() const;
  bool empty() const { return nextTime() == kNever; }

  // Removes the earliest event if it is due at or before `limit`; returns false if none is.
  bool popDue(Nanos limit, Nanos& due, Callback& callback);

 private:
  struct Entry {
    Nanos when;
    Id id;
    bool operator>(const Entry& o) const { return when != o.when ? when > o.when : id > o.id; }
  };
  // Cancelling an event that already ran or was cancelled is harmless.
  void cancel(Id id);
  void dropCancelled() const;

  mutable std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap_;
  mutable std::unordered_set<Id> cancelled_;
  std::unordered_map<Id, Callback> callbacks_;
  Id nextId_ = 1;
};

}  // namespace pc
