/*
 * Schedules an event that marks the limit reached, then throws pc::MachineStop; without a time
 * nothing is scheduled.
 */
#include "host/run/time_limit.h"

#include "host/run/exit_status.h"

namespace host {

TimeLimit::TimeLimit(pc::Machine& machine, std::optional<pc::Nanos> at) {
  if (!at) return;
  event_ = machine.schedule(*at, [this](pc::Nanos) {
    reached_ = true;
    throw pc::MachineStop{kTimeLimitStatus};
  });
}

}  // namespace host
