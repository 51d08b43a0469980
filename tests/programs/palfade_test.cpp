/*
 * Runs PALFADE headless under scripted space keys and checks its screenshots against palettes that
 * MakeBandPalette and MakeRampPalette build inside the test. ExpectLinesShow compares a settled
 * palette line by line, while BestShift works out how far a cycling palette has turned, so two
 * pictures give a direction. Those checks trust the two palette makers, so the last test pins the
 * makers themselves to fixed values without running the program.
 */
#include <gtest/gtest.h>

#include <map>

#include "pc/video/vga_palettes.h"
#include "png_image.h"
#include "program_dir.h"
#include "programs/palfade_palettes.h"
#include "screen_text.h"
#include "support/run_on_emulated_pc.h"

namespace progtest {
namespace {

using PalfadeTest = ProgramTest;

// Palette components run from 0 to 63 and screenshot pixels are 8-bit, so each one is widened
// before comparing.
Rgb Entry(const FullPalette& pal, int i) {
  auto at = static_cast<std::size_t>(3 * i);
  return {pc::Widen6(pal[at]), pc::Widen6(pal[at + 1]), pc::Widen6(pal[at + 2])};
}

// Line i is drawn at x = i + 31 from row 50 to row 149 in colour i, on colour 0.
void ExpectLinesShow(const PngImage& img, const FullPalette& pal) {
  // A failed ASSERT leaves only this helper, before PixelAt would index an empty picture; the
  // calling test goes on to its next screenshot.
  ASSERT_EQ(img.width, 320);
  for (int i = 1; i <= 255; ++i) {
    EXPECT_EQ(PixelAt(img, i + 31, 50), Entry(pal, i)) << "line " << i;
    EXPECT_EQ(PixelAt(img, i + 31, 149), Entry(pal, i)) << "line " << i;
    EXPECT_EQ(PixelAt(img, i + 31, 49), Entry(pal, 0)) << "above line " << i;
  }
}

// The rotation of entries 1 to 255 that most lines agree with, and how many do.
std::pair<int, int> BestShift(const PngImage& img, const FullPalette& band) {
  std::map<int, int> votes;
  for (int i = 1; i <= 255; ++i)
    for (int s = 0; s < 255; ++s)
      if (PixelAt(img, i + 31, 100) == Entry(band, 1 + (i - 1 + s) % 255)) ++votes[s];
  // Shift -1 with 0 votes is returned when no line matches. On a tie the smaller shift wins, as
  // the map is walked in ascending order.
  std::pair<int, int> best{-1, 0};
  for (auto [s, n] : votes)
    if (n > best.second) best = {s, n};
  return best;
}

// The pictures at 1.9, 3.9, 5.9 and 10.4 s come 0.1 s before the next key, when the effect must
// have settled. The pairs at 6.5/6.7 and 7.5/7.7 s fall inside the two cycling phases, between the
// keys at 6, 7 and 8 s.
TEST_F(PalfadeTest, EveryEffectEndsOnItsPaletteAndTheCyclingRunsBothWays) {
  auto run = testsupport::RunOnEmulatedPc(PALFADE_PATH,
                                          {"--headless",
                                           "--keys",
                                           "2:space,4:space,6:space,7:space,8:space,10.5:space",
                                           "--screenshot",
                                           Shot(1.9, "fadein.png"),
                                           "--screenshot",
                                           Shot(3.9, "morph.png"),
                                           "--screenshot",
                                           Shot(5.9, "back.png"),
                                           "--screenshot",
                                           Shot(6.5, "left1.png"),
                                           "--screenshot",
                                           Shot(6.7, "left2.png"),
                                           "--screenshot",
                                           Shot(7.5, "right1.png"),
                                           "--screenshot",
                                           Shot(7.7, "right2.png"),
                                           "--screenshot",
                                           Shot(10.4, "white.png"),
                                           "--screenshot",
                                           "exit:" + File("end.png"),
                                           "--max-time",
                                           "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  const FullPalette band = MakeBandPalette();
  const FullPalette ramp = MakeRampPalette();
  {
    SCOPED_TRACE("fade in");
    ExpectLinesShow(ReadPng(File("fadein.png")), band);
  }
  {
    SCOPED_TRACE("morph to the ramps");
    ExpectLinesShow(ReadPng(File("morph.png")), ramp);
  }
  {
    SCOPED_TRACE("morph back");
    ExpectLinesShow(ReadPng(File("back.png")), band);
  }
  {
    SCOPED_TRACE("from white to the ramps");
    ExpectLinesShow(ReadPng(File("white.png")), ramp);
  }
  // Cycling: the shift grows (colours move left), then shrinks (they move right).
  struct Phase {
    const char* first;
    const char* second;
    bool growing;
  };
  for (const Phase& p :
       {Phase{"left1.png", "left2.png", true}, Phase{"right1.png", "right2.png", false}}) {
    SCOPED_TRACE(p.first);
    PngImage a = ReadPng(File(p.first)), b = ReadPng(File(p.second));
    ASSERT_EQ(a.width, 320);
    ASSERT_EQ(b.width, 320);
    EXPECT_EQ(PixelAt(a, 10, 10), Entry(band, 0));  // entry 0 never cycles
    auto [sa, na] = BestShift(a, band);
    auto [sb, nb] = BestShift(b, band);
    // 128 is a majority of the 255 lines, so no chance match of a few repeated colours can pass
    // for the shift.
    EXPECT_GE(na, 128);
    EXPECT_GE(nb, 128);
    // Adding 255 keeps the difference positive across the wrap: from 250 to 5 while growing gives
    // (5 - 250 + 255) % 255 = 10. Movement of 10 the wrong way would give 245, which the limit of
    // 30 rejects.
    int moved = ((p.growing ? sb - sa : sa - sb) + 255) % 255;
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, 30);
  }
  // At the end the last picture before the return to text mode: the fade out's last step
  // before black, every component 1 or 0 of 63.
  PngImage end = ReadPng(File("end.png"));
  // Without this an unreadable picture would pass, since the loop below would find no bytes to
  // count.
  ASSERT_EQ(end.width, 320);
  int brighter = 0;
  for (std::size_t i = 0; i < end.rgb.size(); ++i) brighter += end.rgb[i] > pc::Widen6(1);
  EXPECT_EQ(brighter, 0);
}

TEST(PalfadePalettes, BandsAndTheClosedLoopOfRamps) {
  const FullPalette band = MakeBandPalette();
  const FullPalette ramp = MakeRampPalette();
  // Raw components from 0 to 63, not widened as in Entry.
  auto rgb = [](const FullPalette& p, int i) {
    auto at = static_cast<std::size_t>(3 * i);
    return std::array<int, 3>{p[at], p[at + 1], p[at + 2]};
  };
  // Each band is 64 entries long and starts on black; the indexes below are written as band start
  // plus offset, so 128 + 63 is the third band's last entry.
  for (int b : {0, 64, 128, 192}) EXPECT_EQ(rgb(band, b), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(rgb(band, 16), (std::array<int, 3>{44, 44, 0}));
  EXPECT_EQ(rgb(band, 64 + 31), (std::array<int, 3>{0, 0, 62}));
  EXPECT_EQ(rgb(band, 128 + 63), (std::array<int, 3>{3, 0, 0}));
  EXPECT_EQ(rgb(band, 192 + 52), (std::array<int, 3>{0, 35, 0}));

  EXPECT_EQ(rgb(ramp, 0), (std::array<int, 3>{0, 0, 0}));
  const std::pair<int, std::array<int, 3>> landmarks[] = {
      {1, {59, 63, 60}},   {62, {12, 17, 17}},  {66, {15, 14, 15}},  {130, {63, 57, 63}},
      {191, {17, 16, 17}}, {192, {17, 17, 17}}, {252, {62, 62, 56}}, {255, {60, 63, 59}}};
  for (const auto& [i, c] : landmarks) EXPECT_EQ(rgb(ramp, i), c) << i;
  // Entry 255 is followed by 1, not 0, matching the ring that cycling turns. There {60, 63, 59}
  // meets {59, 63, 60}, a step of at most 1 in each component.
  for (int i = 1; i <= 255; ++i) {
    auto a = rgb(ramp, i), b = rgb(ramp, i == 255 ? 1 : i + 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(std::abs(a[k] - b[k]), 1) << "entry " << i;
      EXPECT_LE(a[k], 63);
    }
  }
}

}  // namespace
}  // namespace progtest
