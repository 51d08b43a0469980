#pragma once
// The virtual clock and its event queue as devices see them: the time now, and callbacks run at
// later times. Whoever runs the CPU moves the clock (the machine; a device test).
#include <algorithm>
#include <utility>

#include "pc/core/costs.h"
#include "pc/core/event_queue.h"
#include "pc/core/registration.h"

namespace pc {

class Scheduler {
 public:
  Nanos now() const { return now_; }
  // The event is cancelled when the registration goes before it runs.
  [[nodiscard]] Registration schedule(Nanos when, EventQueue::Callback callback) {
    Registration event = events_.schedule(when, std::move(callback));
    nextDue_ = std::min(nextDue_, when);
    return event;
  }
  // Makes the next interrupt point come at once (an interrupt line was raised).
  void interruptPointSoon() { nextDue_ = std::min(nextDue_, now_); }

  // --- For whoever moves the clock ---------------------------------------------------------
  Nanos nextEventTime() const { return events_.nextTime(); }
  // Before this time the clock may move without looking at anything.
  Nanos nextDue() const { return nextDue_; }
  void setNextDue(Nanos t) { nextDue_ = t; }
  void setNow(Nanos t) { now_ = t; }
  bool popDue(Nanos limit, Nanos& due, EventQueue::Callback& callback) {
    return events_.popDue(limit, due, callback);
  }
  // Runs the events due up to `t`, each at its own time, then sets the clock to `t`.
  void runUntil(Nanos t) {
    Nanos due = 0;
    EventQueue::Callback callback;
    while (events_.popDue(t, due, callback)) {
      now_ = std::max(now_, due);
      callback(due);
    }
    now_ = std::max(now_, t);
    nextDue_ = events_.nextTime();
  }

 private:
  Nanos now_ = 0;
  Nanos nextDue_ = 0;
  EventQueue events_;
};

}  // namespace pc
