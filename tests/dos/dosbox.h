#pragma once
// Runs a DOS program in DOSBox through dosbox_run.py (an X server of its own per run, so runs
// may go in parallel), and tells whether the DOS tests can run here at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace dostest {

struct DosRun {
  std::vector<std::string> files;        // "PATH" or "PATH=DOSNAME", copied onto drive C:
  std::vector<std::string> before;       // DOS commands run first
  std::string command;                   // the DOS command line
  std::string keys;                      // "T:KEY,..." in the host's key names
  std::vector<std::string> screenshots;  // "T:FILE.png"
  std::string audio;                     // a WAV capture from the start to the end
  std::string video;                     // an AVI capture from the start to the end
  std::string out;                       // the program's standard output
  std::string sound = "both";            // DOSBox's cards: both, gus, sb, none
  int cycles = 24000;
  double timeout = 60;
};

using testsupport::Lines;

// The runner's result: status is the program's exit status (124: time limit, 125: DOSBox or a
// capture failed; err says why).
testsupport::RunResult RunInDosBox(const DosRun& run);

// Ends the test (as a skip or, when every test is required, a failure) when the DOS tests
// cannot run: TOOLKIT_DOS_TESTS=0 always skips; a missing DOSBox, X server or xdotool, or a
// missing DOS build, is a missing prerequisite. DosTest's SetUp calls the first, DosBuildTest's
// both: a test that runs the DOS build's executables is a DosBuildTest.
void CheckDosTestsCanRun();
void CheckDosBuildIsThere();

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override { CheckDosTestsCanRun(); }
};
class DosBuildTest : public ::testing::Test {
 protected:
  void SetUp() override { CheckDosBuildIsThere(); }
};
template <typename Param>
class DosTestWithParam : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override { CheckDosTestsCanRun(); }
};
template <typename Param>
class DosBuildTestWithParam : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override { CheckDosBuildIsThere(); }
};

// The DOS build's folder of executables: TOOLKIT_DOS_BIN_DIR when set, else the tree's
// build-dos/bin.
std::string DosBinDir();
// The DOS build's executable NAME (8.3, e.g. "BLITTO.COM"). Its programs read the same data
// files as the emulated PC's (ASSETS_DIR).
std::string DosExecutable(const std::string& name);

}  // namespace dostest
