/*
 * Runs a machine without a window by hanging callbacks on it. The script player keeps one event
 * scheduled and lets each callback schedule its successor; the time limit ends the run by throwing
 * out of its callback; the host hook, installed when `pace` is set, checks for stop signals,
 * renders sound and may sleep.
 */
#include "host/headless.h"

#include <thread>

#include "host/stop_signals.h"

namespace host {

ScriptPlayer::ScriptPlayer(pc::Machine& machine, const std::vector<ScriptEvent>& events)
    : machine_(machine),
      events_(events),
      firstOrder_(machine.scheduler().reserveOrder(events.size())) {
  scheduleNext();
}

void ScriptPlayer::scheduleNext() {
  if (next_ == events_.size()) return;
  const std::size_t index = next_++;
  pending_ = machine_.scheduler().scheduleReserved(events_[index].time, firstOrder_ + index,
                                                   [this, index](pc::Nanos) {
                                                     // The successor goes into the queue before this
                                                     // event is played. `index` is captured by value
                                                     // because this call moves next_ on.
                                                     scheduleNext();
                                                     play(events_[index]);
                                                   });
}

void ScriptPlayer::play(const ScriptEvent& e) {
  if (e.isKey) {
    machine_.keyboard().push(e.key);
  } else {
    machine_.mouseInput(e.mouse);
  }
}

HeadlessFrontEnd::HeadlessFrontEnd(pc::Machine& machine, const HostOptions& options, bool pace)
    : machine_(machine),
      wallStart_(std::chrono::steady_clock::now()),
      script_(machine, options.input) {
  if (options.maxTime) {
    timeLimit_ = machine_.schedule(*options.maxTime, [this](pc::Nanos) {
      timeLimitReached_ = true;
      throw pc::MachineStop{kTimeLimitStatus};
    });
  }
  bool realtime = pace && options.realtime;
  if (pace) {
    hook_ = machine_.setHostHook(2 * pc::kNanosPerMilli, [this, realtime](pc::Nanos now) {
      StopIfSignalled();
      if (machine_.audio().started()) machine_.audio().renderUpTo(now);
      if (!realtime) return;
      // Virtual time counts from wallStart_: at 2 s virtual the thread sleeps until 2 s after
      // construction, or not at all when already late.
      auto due = wallStart_ + std::chrono::nanoseconds(now);
      if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
    });
  }
}

}  // namespace host
