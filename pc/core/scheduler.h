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
    return add(events_, when, std::move(callback));
  }
  // An event only the host watches (a scanned frame, a screenshot): it runs at its time like any
  // other, but no wait or skipped poll ends on it, so watching never moves the program's timeline.
  [[nodiscard]] Registration scheduleUnseen(Nanos when, EventQueue::Callback callback) {
    return add(unseen_, when, std::move(callback));
  }
  // Events scheduled later that keep the places among equal times that they would have had,
  // scheduled now (EventQueue::reserveOrder).
  std::uint64_t reserveOrder(std::uint64_t count) { return events_.reserveOrder(count); }
  [[nodiscard]] Registration scheduleReserved(Nanos when, std::uint64_t order,
                                              EventQueue::Callback callback) {
    Registration event = events_.scheduleReserved(when, order, std::move(callback));
    nextDue_ = std::min(nextDue_, when);
    return event;
  }
  // Makes the next interrupt point come at once (an interrupt line was raised).
  void interruptPointSoon() { nextDue_ = std::min(nextDue_, now_); }

  // --- For whoever moves the clock ---------------------------------------------------------
  Nanos nextEventTime() const { return std::min(events_.nextTime(), unseen_.nextTime()); }
  // The next event the program can see: where waits and skipped polls end.
  Nanos nextSeenTime() const { return events_.nextTime(); }
  // Before this time the clock may move without looking at anything.
  Nanos nextDue() const { return nextDue_; }
  void setNextDue(Nanos t) { nextDue_ = t; }
  void setNow(Nanos t) { now_ = t; }
  // The earlier of the two queues' first events due by `limit`; at equal times the program's
  // event first, so what the host watches shows its effect.
  bool popDue(Nanos limit, Nanos& due, EventQueue::Callback& callback) {
    EventQueue& first = unseen_.nextTime() < events_.nextTime() ? unseen_ : events_;
    return first.popDue(limit, due, callback);
  }
  // Runs the events due up to `t`, each at its own time, then sets the clock to `t`.
  void runUntil(Nanos t) {
    Nanos due = 0;
    EventQueue::Callback callback;
    while (popDue(t, due, callback)) {
      now_ = std::max(now_, due);
      callback(due);
    }
    now_ = std::max(now_, t);
    nextDue_ = nextEventTime();
  }

 private:
  Registration add(EventQueue& queue, Nanos when, EventQueue::Callback callback) {
    Registration event = queue.schedule(when, std::move(callback));
    nextDue_ = std::min(nextDue_, when);
    return event;
  }

  Nanos now_ = 0;
  Nanos nextDue_ = 0;
  EventQueue events_;
  EventQueue unseen_;
};

}  // namespace pc
