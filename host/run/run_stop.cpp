/*
 * Turns a received signal, asked for first, or a gone output reader into a single pc::MachineStop;
 * gThrown keeps its status until the next RunStop clears it.
 */
#include "host/run/run_stop.h"

#include <atomic>

#include "host/capture/broken_pipe.h"
#include "host/run/exit_status.h"
#include "host/run/stop_signals.h"
#include "pc/machine.h"

namespace host {

namespace {

std::atomic<int> gThrown{0};

}  // namespace

RunStop::RunStop() {
  ForgetReaderGone();
  gThrown = 0;
}

int RunStop::thrown() {
  return gThrown.load();
}

void StopIfAsked() {
  if (gThrown.load() != 0) return;
  int status = 0;
  if (int sig = StopSignals::received(); sig != 0)
    status = 128 + sig;
  else if (OutputReaderGone())
    status = kOutputFailedStatus;
  int none = 0;
  // Only the caller that swaps 0 for its status throws.
  if (status != 0 && gThrown.compare_exchange_strong(none, status)) throw pc::MachineStop{status};
}

}  // namespace host
