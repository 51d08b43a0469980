/*
 * Throws at most one pc::MachineStop after each construction of ReaderGoneStop: the constructor
 * clears the flag, and the atomic exchange lets a single caller throw.
 */
#include "host/run/reader_gone.h"

#include <atomic>

#include "host/capture/broken_pipe.h"
#include "host/run/exit_status.h"
#include "pc/machine.h"

namespace host {

namespace {

std::atomic<bool> gStopThrown{false};

}  // namespace

ReaderGoneStop::ReaderGoneStop() {
  ForgetReaderGone();
  gStopThrown = false;
}

bool ReaderGoneStop::stopped() {
  return gStopThrown.load();
}

void StopIfReaderGone() {
  if (OutputReaderGone() && !gStopThrown.exchange(true)) throw pc::MachineStop{kOutputFailedStatus};
}

}  // namespace host
