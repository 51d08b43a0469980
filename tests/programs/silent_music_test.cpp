// The host's warning about music that nothing plays, from outside: a program that starts a
// module without the clock its card's player needs gets one line on standard error, whichever
// card plays it; TUNEPLAY and a program that sets the clock right get none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_on_emulated_pc.h"

namespace {

namespace fs = std::filesystem;

struct MusicRun {
  std::string program;
  std::string sound;
  std::vector<std::string> args;
};

std::vector<std::string> WarningLines(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : testsupport::Lines(err))
    if (line.find(": warning: ") != std::string::npos) lines.push_back(line);
  return lines;
}

testsupport::RunResult RunFor3Seconds(const MusicRun& run) {
  const std::string dir = fs::path(DEMO_MODULE_PATH).parent_path().string();
  const std::string demo = fs::path(DEMO_MODULE_PATH).filename().string();
  std::vector<std::string> args{"--headless", "--sound", run.sound, "--dir",
                                dir,          "--keys",  "3:space", "--"};
  args.insert(args.end(), run.args.begin(), run.args.end());
  args.push_back(demo);
  return testsupport::RunOnEmulatedPc(run.program, args);
}

const std::string kWavetableWarning =
    "SILENTPROG: warning: the wavetable card at 240h has had its output on for a whole second "
    "with every voice stopped and none programmed: the clock routine that plays the music is not "
    "running (the card's player needs SetClockRate(1000))";
const std::string kDmaWarning =
    "SILENTPROG: warning: the DMA card at 220h has played its 2048-byte buffer round for a whole "
    "second with nothing reading where it is nor taking its interrupt: the clock routine that "
    "refills the buffer is not running (the card's player needs SetClockRate(22) or more)";

TEST(SilentMusic, AModuleStartedWithoutTheClockItsPlayerNeedsIsSaidOnce) {
  const MusicRun cases[] = {
      {SILENTPROG_PATH, "gus=240", {"none"}},  // no SetClockRate at all
      {SILENTPROG_PATH, "gus=240", {"100"}},   // a clock too slow for a 1000 Hz routine
      {SILENTPROG_PATH, "gus=240", {"22"}},    // the DMA card's rate on the wavetable card
      {SILENTPROG_PATH, "sb=220:7", {"none"}},
      {SILENTPROG_PATH, "sb=220:7", {"20"}},  // below the 22 calls a second of the refill
  };
  for (const MusicRun& run : cases) {
    testsupport::RunResult r = RunFor3Seconds(run);
    const std::string what = run.sound + " " + run.args.front();
    EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
    std::vector<std::string> lines = WarningLines(r.err);
    ASSERT_EQ(lines.size(), 1u) << what << "\n" << r.err;
    EXPECT_EQ(lines.front(), run.sound.starts_with("gus") ? kWavetableWarning : kDmaWarning)
        << what;
  }
}

TEST(SilentMusic, MusicThatPlaysIsNotWarnedAbout) {
  const MusicRun cases[] = {
      {TUNEPLAY_PATH, "gus=240", {}},
      {TUNEPLAY_PATH, "sb=220:7", {}},
      {TUNEPLAY_PATH, "gus=240,sb=220:7", {}},
      {SILENTPROG_PATH, "gus=240", {"1000"}},
      {SILENTPROG_PATH, "sb=220:7", {"22"}},
      {SILENTPROG_PATH, "sb=220:7", {"1000"}},  // 1000 works for the DMA card too
  };
  for (const MusicRun& run : cases) {
    testsupport::RunResult r = RunFor3Seconds(run);
    const std::string what = run.program + " " + run.sound;
    EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
    EXPECT_EQ(WarningLines(r.err), std::vector<std::string>{}) << what;
  }
}

}  // namespace
