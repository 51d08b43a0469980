// Every data tool treats a bad command line alike: status 2 and one message that starts with
// the tool's name, as the programs do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

struct BadCommandLine {
  // The name the message must start with, kept apart from the path, which only says what to run.
  const char* tool;
  const char* path;
  std::vector<std::string> args;
};

class ToolUsage : public testing::TestWithParam<BadCommandLine> {};

TEST_P(ToolUsage, ExitsWithTwoAndNamesTheTool) {
  const BadCommandLine& c = GetParam();
  testsupport::RunResult r = testsupport::RunProgram(c.path, c.args);
  EXPECT_EQ(r.status, 2) << r.err;
  // rfind from position 0 can match only at the very start, so the name must open the message and
  // not merely occur in it.
  EXPECT_EQ(r.err.rfind(std::string(c.tool) + ": ", 0), 0u) << r.err;
  // A refused command line leaves standard output empty, so whatever reads the tool's output gets
  // no stray text.
  EXPECT_EQ(r.out, "");
}

// Each entry runs as a test of its own, so one failing command line does not hide the others.
INSTANTIATE_TEST_SUITE_P(
    AllTools, ToolUsage,
    testing::Values(BadCommandLine{"modpack", MODPACK_PATH, {"--no-such-option", "x.mod"}},
                    BadCommandLine{"modpack", MODPACK_PATH, {}},
                    BadCommandLine{"modpack", MODPACK_PATH, {"--offset", "-4", "x.cmod"}},
                    BadCommandLine{"modpack", MODPACK_PATH, {"-u", "-i", "x.cmod"}},
                    BadCommandLine{"dcl", DCL_TOOL_PATH, {"--mode", "fast", "x"}},
                    BadCommandLine{"dcl", DCL_TOOL_PATH, {"--frobnicate"}},
                    BadCommandLine{"mkblitto", MKBLITTO_PATH, {"--output"}},
                    BadCommandLine{"mkblitto", MKBLITTO_PATH, {"extra"}},
                    BadCommandLine{"makedemo", MAKEDEMO_PATH, {}},
                    BadCommandLine{"makedemo", MAKEDEMO_PATH, {"a.cmod", "--mod"}}));

}  // namespace
