// Without a DOS build, every test that runs its executables skips, as any test whose
// prerequisite is missing does, and fails when every test is required: this suite's own
// executable, run again with an empty folder for the DOS build. The tests that need DOSBox but
// not the build (the runner's own, with programs of their own) are left out: they would run.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "dos/dosbox.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace dostest {
namespace {

using DosBuildMissing = DosTest;

struct Outcomes {
  int run = 0, passed = 0, skipped = 0, failed = 0;
};

Outcomes Count(const std::string& out) {
  Outcomes o;
  // A test's end, not the summary's list: "[  FAILED  ] Suite.Name, where ... (0 ms)".
  static const std::regex line(R"(^\[ *(OK|SKIPPED|FAILED) *\] \S+\.\S+.* \(\d+ ms\)$)");
  for (const std::string& l : Lines(out)) {
    std::smatch m;
    if (l.rfind("[ RUN", 0) == 0) ++o.run;
    if (!std::regex_search(l, m, line)) continue;
    if (m[1] == "OK") ++o.passed;
    if (m[1] == "SKIPPED") ++o.skipped;
    if (m[1] == "FAILED") ++o.failed;
  }
  return o;
}

TEST_F(DosBuildMissing, TestsOfTheBuildSkipOrFailAsAsked) {
  testsupport::TempDir empty("dos_no_build");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::vector<std::string> args = {
      "--gtest_filter=-DosBoxRunner.*:*FixtureKeys.*:DosBuildMissing.*"};
  for (bool required : {false, true}) {
    testsupport::ChildSetup setup;
    setup.env = {"TOOLKIT_DOS_BIN_DIR=" + empty.path().string(),
                 required ? "TOOLKIT_REQUIRE_ALL_TESTS=1" : "TOOLKIT_REQUIRE_ALL_TESTS"};
    auto r = testsupport::RunProgram(self, args, setup);
    Outcomes o = Count(r.out);
    SCOPED_TRACE(required ? "every test required" : "skips allowed");
    EXPECT_GT(o.run, 10) << r.out;
    EXPECT_EQ(o.passed, 0) << r.out;
    if (required) {
      EXPECT_EQ(o.failed, o.run) << r.out;
      EXPECT_NE(r.status, 0);
    } else {
      EXPECT_EQ(o.skipped, o.run) << r.out;
      EXPECT_EQ(r.status, 0) << r.out;
    }
  }
}

}  // namespace
}  // namespace dostest
