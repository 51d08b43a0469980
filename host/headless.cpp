#include "host/headless.h"

#include <thread>

namespace host {

void ScheduleInput(pc::Machine& machine, const std::vector<ScriptEvent>& events) {
  for (const ScriptEvent& e : events) {
    machine.schedule(e.time, [&machine, e](pc::Nanos) {
      if (e.isKey) {
        machine.keyboard().push(e.key);
      } else {
        machine.mouseInput(e.mouse);
      }
    });
  }
}

HeadlessFrontEnd::HeadlessFrontEnd(pc::Machine& machine, const HostOptions& options)
    : machine_(machine), wallStart_(std::chrono::steady_clock::now()) {
  ScheduleInput(machine_, options.input);
  if (options.maxTime) {
    auto limit = static_cast<pc::Nanos>(*options.maxTime * pc::kNanosPerSecond);
    machine_.schedule(limit, [this](pc::Nanos) {
      timeLimitReached_ = true;
      throw pc::MachineStop{kTimeLimitStatus};
    });
  }
  bool realtime = options.realtime;
  if (realtime || machine_.audio().started()) {
    machine_.setHostHook(2 * pc::kNanosPerMilli, [this, realtime](pc::Nanos now) {
      machine_.audio().renderUpTo(now);
      if (!realtime) return;
      auto due = wallStart_ + std::chrono::nanoseconds(now);
      if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
    });
  }
}

}  // namespace host
