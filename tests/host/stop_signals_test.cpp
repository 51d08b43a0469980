// A stop asked for from outside the program (a stop signal, or an output whose pipe reader has
// gone) ends the run once at the next interrupt point, and only once: the exit procedures that
// run after it are stopped again by neither.
#include "host/run/stop_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "host/capture/broken_pipe.h"
#include "host/run/exit_status.h"
#include "host/run/run_stop.h"
#include "pc/machine.h"

namespace {

// A write into a pipe with no reader, held as the recordings hold theirs.
void WriteToAGoneReader() {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  {
    host::BrokenPipeAsError held;
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
  }
  ::close(ends[1]);
  ASSERT_TRUE(host::OutputReaderGone());
}

// The status StopIfAsked throws, 0 when it throws nothing.
int Stop() {
  try {
    host::StopIfAsked();
  } catch (const pc::MachineStop& stop) {
    return stop.status;
  }
  return 0;
}

TEST(RunStop, TheFirstSignalStopsTheRunOnce) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    host::StopSignals signals;
    host::RunStop runStop;
    EXPECT_EQ(Stop(), 0);
    std::raise(sig);
    EXPECT_EQ(host::StopSignals::received(), sig);
    EXPECT_EQ(Stop(), 128 + sig) << "signal " << sig;
    EXPECT_EQ(Stop(), 0) << "the exit procedures run undisturbed";
    EXPECT_EQ(host::RunStop::thrown(), 128 + sig);
  }
}

TEST(RunStop, AGoneReaderAndASignalStopTheRunOnceBetweenThem) {
  {
    host::StopSignals signals;
    host::RunStop runStop;
    WriteToAGoneReader();
    EXPECT_EQ(Stop(), host::kOutputFailedStatus);
    std::raise(SIGTERM);
    EXPECT_EQ(Stop(), 0) << "a signal during the exit procedures";
    EXPECT_EQ(host::RunStop::thrown(), host::kOutputFailedStatus);
  }
  {
    host::StopSignals signals;
    host::RunStop runStop;
    EXPECT_FALSE(host::OutputReaderGone()) << "each run starts with its readers there";
    std::raise(SIGINT);
    EXPECT_EQ(Stop(), 128 + SIGINT);
    WriteToAGoneReader();
    EXPECT_EQ(Stop(), 0) << "a gone reader during the exit procedures";
  }
}

}  // namespace
