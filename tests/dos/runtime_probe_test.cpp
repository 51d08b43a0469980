// The DOS runtime checked from inside DOS by RTPROBE (runtime_probe/): its lines against the
// expected ones, the run-time error's address left out.
#include <gtest/gtest.h>

#include <regex>

#include "dos/dosbox.h"
#include "support/temp_dir.h"

namespace dostest {
namespace {

using RuntimeProbe = DosBuildTest;

TEST_F(RuntimeProbe, RunsInDosAsExpectedAndEndsWithRunTimeError203) {
  testsupport::TempDir tmp("dos_rtprobe");
  DosRun run;
  run.files = {DosExecutable("RTPROBE.COM")};
  run.command = "RTPROBE one  two\tthree";
  run.out = tmp.File("out.txt");
  auto r = RunInDosBox(run);
  EXPECT_EQ(r.status, 203) << r.err;
  auto got = Lines(testsupport::ReadText(tmp.File("out.txt")));
  auto want = Lines(testsupport::ReadText(RUNTIME_PROBE_EXPECTED));
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(got.size(), want.size()) << testsupport::ReadText(tmp.File("out.txt"));
  for (std::size_t i = 0; i + 1 < want.size(); ++i) EXPECT_EQ(got[i], want[i]);
  EXPECT_TRUE(
      std::regex_match(got.back(), std::regex("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
      << got.back();
}

}  // namespace
}  // namespace dostest
