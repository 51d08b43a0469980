#include "host/headless.h"

#include <thread>

#include "host/stop_signals.h"

namespace host {

std::vector<pc::Registration> ScheduleInput(pc::Machine& machine,
                                            const std::vector<ScriptEvent>& events) {
  std::vector<pc::Registration> scheduled;
  scheduled.reserve(events.size());
  for (const ScriptEvent& e : events) {
    // Two pointers fit in the callback itself: a long script costs no allocation per event.
    scheduled.push_back(machine.schedule(e.time, [m = &machine, event = &e](pc::Nanos) {
      if (event->isKey) {
        m->keyboard().push(event->key);
      } else {
        m->mouseInput(event->mouse);
      }
    }));
  }
  return scheduled;
}

HeadlessFrontEnd::HeadlessFrontEnd(pc::Machine& machine, const HostOptions& options, bool pace)
    : machine_(machine), wallStart_(std::chrono::steady_clock::now()) {
  events_ = ScheduleInput(machine_, options.input);
  if (options.maxTime) {
    events_.push_back(machine_.schedule(*options.maxTime, [this](pc::Nanos) {
      timeLimitReached_ = true;
      throw pc::MachineStop{kTimeLimitStatus};
    }));
  }
  bool realtime = pace && options.realtime;
  if (pace) {
    hook_ = machine_.setHostHook(2 * pc::kNanosPerMilli, [this, realtime](pc::Nanos now) {
      StopIfSignalled();
      if (machine_.audio().started()) machine_.audio().renderUpTo(now);
      if (!realtime) return;
      auto due = wallStart_ + std::chrono::nanoseconds(now);
      if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
    });
  }
}

}  // namespace host
