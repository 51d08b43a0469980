// The runner itself, with tiny programs of our own: DOSBox's screenshot, keys, exit status,
// sound capture and time-out, independent of the toolkit's DOS build.
#include <gtest/gtest.h>

#include <cmath>

#include "dos/dosbox.h"
#include "dos/fixtures.h"
#include "dos/pictures.h"
#include "dos/sound.h"
#include "pc/video/vga_palettes.h"
#include "support/temp_dir.h"

namespace dostest {
namespace {

using progtest::PngImage;
using progtest::ReadPng;

// The fixture's picture as the hardware notes' default palette shows it.
PngImage ExpectedFixturePicture() {
  PngImage p;
  p.width = 320;
  p.height = 200;
  const auto& dac = pc::Default256ColourPalette();
  for (int o = 0; o < 64000; ++o) {
    int v = (o & 0xFF) ^ (o >> 8 & 0xFF);
    for (int c = 0; c < 3; ++c)
      p.rgb.push_back(pc::Widen6(dac[static_cast<std::size_t>(v * 3 + c)]));
  }
  return p;
}

using DosBoxRunner = DosTest;

struct KeyCase {
  const char* key;
  int ascii;
};
void PrintTo(const KeyCase& k, std::ostream* os) {
  *os << k.key;
}

using FixtureKeys = DosTestWithParam<KeyCase>;

// The key reaches the program as the BIOS gives it, and its ASCII code comes back as the
// status; the screenshot is DOSBox's own picture of the mode 13h screen, the sound its capture
// of the speaker from the start until the key.
TEST_P(FixtureKeys, PictureKeyAndToneComeBack) {
  testsupport::TempDir tmp("dos_fixture");
  DosRun run;
  run.files = {tmp.Write("FIX.COM", kPictureKeyTone)};
  run.command = "FIX";
  run.keys = std::string("1.5:") + GetParam().key;
  run.screenshots = {"0.7:" + tmp.File("shot.png")};
  run.audio = tmp.File("tone.wav");
  auto r = RunInDosBox(run);
  ASSERT_EQ(r.status, GetParam().ascii) << r.err;

  PngImage shot = ReadPng(tmp.File("shot.png"));
  PngImage want = ExpectedFixturePicture();
  PictureDiff d = Compare(want, shot);
  EXPECT_TRUE(d.sameSize && d.differing == 0) << d.describe(want, shot);

  Sound tone = ReadWav(tmp.File("tone.wav"));
  ASSERT_GT(tone.rate, 0) << "no WAV capture";
  // Sounding from the start to the key (give or take DOSBox's pace), silent after it.
  auto env = Envelope(tone.left, tone.rate, 0.01);
  double on = FirstAbove(env, 0.05) * 0.01, off = LastAbove(env, 0.05) * 0.01;
  EXPECT_LT(on, 0.3);
  EXPECT_NEAR(off, 1.5, 0.3);
  double hz = ZeroCrossingHz(tone.left, tone.rate, on + 0.2, off - 0.2);
  EXPECT_NEAR(hz, 1193182.0 / kPictureKeyToneDivisor, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Keys, FixtureKeys,
                         ::testing::Values(KeyCase{"a", 'a'}, KeyCase{"A", 'A'}, KeyCase{"esc", 27},
                                           KeyCase{"plus", '+'}),
                         [](const ::testing::TestParamInfo<KeyCase>& key) {
                           return std::string(key.param.key) == "A" ? std::string("ShiftA")
                                                                    : std::string(key.param.key);
                         });

// DOS's time of day starts at midnight for the next program, as on the emulated PC with its
// default clock, so that programs seeding from the clock draw the same.
TEST_F(DosBoxRunner, ClockSetToMidnightForTheProgram) {
  testsupport::TempDir tmp("dos_fixture");
  DosRun run;
  run.files = {tmp.Write("MIDNIGHT.COM", kClockToMidnight), tmp.Write("TIMESUM.COM", kTimeSum)};
  run.before = {"MIDNIGHT"};
  run.command = "TIMESUM";
  auto r = RunInDosBox(run);
  EXPECT_EQ(r.status, 0) << r.err;
}

// A program that waits for ever is stopped at the time limit with the runner's own status.
TEST_F(DosBoxRunner, TimeLimitStopsAProgramThatWaits) {
  testsupport::TempDir tmp("dos_fixture");
  DosRun run;
  run.files = {tmp.Write("FIX.COM", kPictureKeyTone)};
  run.command = "FIX";
  run.timeout = 4;
  auto r = RunInDosBox(run);
  EXPECT_EQ(r.status, 124) << r.err;
  EXPECT_NE(r.err.find("still running"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace dostest
