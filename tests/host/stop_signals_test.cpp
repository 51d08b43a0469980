// The first stop signal asks for one stop at the next interrupt point, and only one: the exit
// procedures that run after it are not stopped again.
#include "host/run/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>

#include "pc/machine.h"

namespace {

TEST(StopSignals, TheFirstSignalStopsTheRunOnce) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    host::StopSignals signals;
    EXPECT_NO_THROW(host::StopIfSignalled());
    std::raise(sig);
    EXPECT_EQ(host::StopSignals::received(), sig);
    try {
      host::StopIfSignalled();
      ADD_FAILURE() << "signal " << sig << " did not stop the run";
    } catch (const pc::MachineStop& stop) {
      EXPECT_EQ(stop.status, 128 + sig);
    }
    EXPECT_NO_THROW(host::StopIfSignalled()) << "the exit procedures run undisturbed";
  }
}

}  // namespace
