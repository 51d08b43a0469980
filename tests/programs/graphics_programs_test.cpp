// scroll640 and blockscroll run headless to their end; their screenshots are checked pixel by
// pixel against the x xor y pattern where the programs must have put it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "pc/video/vga_palettes.h"
#include "png_image.h"
#include "program_dir.h"
#include "support/run_on_emulated_pc.h"

namespace progtest {
namespace {

namespace fs = std::filesystem;

// Frames a second of the 70 Hz timing.
constexpr double kFrameRate = 25'175'000.0 / (800 * 449);

using GraphicsProgramTest = ProgramTest;

// Whether the picture shows default-palette colour `colour(x, y)` at every pixel.
bool Shows(const PngImage& image, const std::function<int(int x, int y)>& colour) {
  if (image.width != 320 || image.height != 200) return false;
  const pc::DacTable& dac = pc::Default256ColourPalette();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      auto c = static_cast<std::size_t>(colour(x, y)) * 3;
      const std::uint8_t* p = image.at(x, y);
      if (p[0] != pc::Widen6(dac[c]) || p[1] != pc::Widen6(dac[c + 1]) ||
          p[2] != pc::Widen6(dac[c + 2]))
        return false;
    }
  return true;
}

// The scroll position (equal in x and y while neither has reached an edge) the picture shows.
std::optional<int> DiagonalOffset(const PngImage& image) {
  for (int s = 0; s <= 200; ++s)
    if (Shows(image, [s](int x, int y) { return ((x + s) ^ (y + s)) & 255; })) return s;
  return std::nullopt;
}

TEST_F(GraphicsProgramTest, Scroll640MovesOnePixelAFrameAndEndsOnEsc) {
  auto r = testsupport::RunOnEmulatedPc(
      SCROLL640_PATH,
      {"--headless", "--keys", "2.5:esc", "--max-time", "10", "--screenshot", "1:" + File("a.png"),
       "--screenshot", "1.5:" + File("b.png"), "--screenshot", "exit:" + File("end.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto a = DiagonalOffset(ReadPng(File("a.png")));
  auto b = DiagonalOffset(ReadPng(File("b.png")));
  ASSERT_TRUE(a && b);
  EXPECT_GT(*a, 0);
  EXPECT_NEAR(*b - *a, 0.5 * kFrameRate, 1.0);
  // At the end the last picture before the return to text mode, the scroll gone on since (the
  // pattern repeats every 128 pixels along the diagonal).
  auto end = DiagonalOffset(ReadPng(File("end.png")));
  ASSERT_TRUE(end);
  EXPECT_NEAR((*end - *b + 128) % 128, 1.0 * kFrameRate, 2.0);
}

TEST_F(GraphicsProgramTest, Scroll640StandsStillAtSpeedZeroAndKeepsSpeedInRange) {
  // "-" twice: speed 1 -> 0 -> stays 0.
  auto r = testsupport::RunOnEmulatedPc(
      SCROLL640_PATH,
      {"--headless", "--keys", "0.8:minus,0.9:minus,2.5:esc", "--max-time", "10", "--screenshot",
       "1.2:" + File("a.png"), "--screenshot", "2:" + File("b.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto a = DiagonalOffset(ReadPng(File("a.png")));
  auto b = DiagonalOffset(ReadPng(File("b.png")));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
}

TEST_F(GraphicsProgramTest, Scroll640SpeedStopsAtTen) {
  // Eleven "+" wait in the keyboard buffer and are read one a frame. Two pictures one frame
  // apart, well after the last one was read and before the window reaches an edge.
  std::string keys;
  for (int i = 0; i < 11; ++i) keys += "0.5:plus,";
  keys += "1:esc";
  auto r = testsupport::RunOnEmulatedPc(
      SCROLL640_PATH, {"--headless", "--keys", keys, "--max-time", "10", "--screenshot",
                       "0.690:" + File("a.png"), "--screenshot", "0.704268:" + File("b.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto a = DiagonalOffset(ReadPng(File("a.png")));
  auto b = DiagonalOffset(ReadPng(File("b.png")));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*b - *a, 10);
}

TEST_F(GraphicsProgramTest, Scroll640RunsUntilEsc) {
  auto r = testsupport::RunOnEmulatedPc(
      SCROLL640_PATH, {"--headless", "--keys", "1:a,1.1:plus", "--max-time", "3"});
  EXPECT_EQ(r.status, 124);
}

// Page 0 after the four strips have risen: each strip keeps its pixels' x mod 4, so strips 2
// to 4 sit one column right of their source, and strip 4's last column wraps to the next row.
int AfterStrips(int x, int y) {
  auto source = [](int sx, int sy) { return sy == 199 ? 0 : (sx ^ sy) & 255; };
  if (x >= 83) return source(x - 4, y);
  if (x >= 4 || y == 0) return source(x, y);
  return source(316 + x, y - 1);
}

TEST_F(GraphicsProgramTest, BlockscrollStripsThenScrollsAndEndsByItself) {
  auto r = testsupport::RunOnEmulatedPc(
      BLOCKSCROLL_PATH, {"--headless", "--keys", "1.5:space", "--max-time", "10", "--screenshot",
                         "1.4:" + File("strips.png"), "--screenshot", "2.5:" + File("scroll.png"),
                         "--screenshot", "exit:" + File("end.png"), "--verbose"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Shows(ReadPng(File("strips.png")), AfterStrips));

  // After k scroll steps rows 0 to 199 - k show rows k and on; the rest repeat row 199.
  PngImage scroll = ReadPng(File("scroll.png"));
  std::optional<int> steps;
  for (int k = 1; k < 199 && !steps; ++k)
    if (Shows(scroll, [k](int x, int y) { return AfterStrips(x, y + k > 199 ? 199 : y + k); }))
      steps = k;
  ASSERT_TRUE(steps);
  EXPECT_NEAR(*steps, 1.0 * kFrameRate, 2.0);
  // At the end the last picture before the return to text mode: 198 steps, as the 199th is made
  // in the last retrace, which the return to text mode follows at once.
  PngImage end = ReadPng(File("end.png"));
  std::optional<int> endSteps;
  for (int k = 190; k <= 199 && !endSteps; ++k)
    if (Shows(end, [k](int x, int y) { return AfterStrips(x, y + k > 199 ? 199 : y + k); }))
      endSteps = k;
  EXPECT_EQ(endSteps, 198);
}

TEST_F(GraphicsProgramTest, BlockscrollScrollTakes199Frames) {
  auto r = testsupport::RunOnEmulatedPc(BLOCKSCROLL_PATH,
                                        {"--headless", "--keys", "1:space", "--verbose"});
  ASSERT_EQ(r.status, 0) << r.err;
  // "BLOCKSCROLL: 3.857 s virtual in ..." : the key at 1 s, then 199 frames.
  auto at = r.err.find("s virtual");
  ASSERT_NE(at, std::string::npos) << r.err;
  double seconds = std::stod(r.err.substr(r.err.rfind(' ', at - 2) + 1));
  EXPECT_NEAR(seconds - 1.0, 199 / kFrameRate, 0.1);
}

}  // namespace
}  // namespace progtest
