// shapes and mousedemo run headless with scripted keys and mouse events to their ends. The
// mousedemo screenshots must show the random triangles, redrawn here with the same generator,
// with the arrow in colour 63 exactly where the script put the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/modex.h"
#include "graphics/screen_state.h"
#include "graphics/triangles.h"
#include "pc/machine.h"
#include "pc/video/vga_palettes.h"
#include "png_image.h"
#include "program_dir.h"
#include "runtime/session.h"
#include "runtime/system.h"
#include "support/run_on_emulated_pc.h"

namespace progtest {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kArrow[14] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F,
                                     0xFF, 0x1F, 0x1B, 0x30, 0x30, 0x60, 0x60};

// The 100 triangles of mousedemo, drawn on a machine of our own from the unseeded generator:
// colour indexes of the 320 x 200 screen.
std::vector<std::uint8_t> Triangles() {
  pc::Machine machine;
  rt::Session session(machine);
  ResetScreenState();
  SetModeX(320, 200);
  auto c = [](std::uint16_t n) { return static_cast<std::int16_t>(rt::Random(n)); };
  for (int i = 0; i < 100; ++i) {
    auto x1 = c(320), y1 = c(200), x2 = c(320), y2 = c(200), x3 = c(320), y3 = c(200);
    FillTriangle(x1, y1, x2, y2, x3, y3, static_cast<std::uint8_t>(rt::Random(256)));
  }
  std::vector<std::uint8_t> screen;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      screen.push_back(
          machine.vga().planes().planeByte(x % 4, static_cast<std::uint32_t>(y * 80 + x / 4)));
  return screen;
}

std::vector<std::uint8_t> WithArrow(std::vector<std::uint8_t> screen, int x, int y) {
  for (int row = 0; row < 14; ++row)
    for (int col = 0; col < 8; ++col)
      if ((kArrow[row] >> col & 1) && x + col < 320 && y + row < 200)
        screen[(y + row) * 320 + x + col] = 63;
  return screen;
}

// Pixels of `image` that do not show the default-palette colour of `screen`.
int Mismatches(const PngImage& image, const std::vector<std::uint8_t>& screen) {
  if (image.width != 320 || image.height != 200) return -1;
  const pc::DacTable& dac = pc::Default256ColourPalette();
  int bad = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      std::size_t c = screen[y * 320 + x] * 3u;
      const std::uint8_t* p = image.at(x, y);
      bad += p[0] != pc::Widen6(dac[c]) || p[1] != pc::Widen6(dac[c + 1]) ||
             p[2] != pc::Widen6(dac[c + 2]);
    }
  return bad;
}

TEST_F(ProgramTest, MousedemoShowsTheArrowWhereTheMouseIsAndEndsOnTheLeftButton) {
  std::string script =
      WriteFile("script.txt",
                "0.5 mouse move 100 80\n"
                "1.1 mouse press right\n"
                "1.2 mouse release right\n"
                "1.6 mouse press left\n"
                "1.6 mouse press right\n"  // both: only OtherButtons, nothing happens
                "1.7 mouse release left\n"
                "1.7 mouse release right\n"
                "1.8 mouse move 316 192\n"
                "2.3 mouse press left\n");
  auto r = testsupport::RunOnEmulatedPc(
      MOUSEDEMO_PATH,
      {"--headless", "--script", script, "--max-time", "10", "--screenshot",
       "0.3:" + File("start.png"), "--screenshot", "0.9:" + File("moved.png"), "--screenshot",
       "1.5:" + File("centred.png"), "--screenshot", "2.1:" + File("edge.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto triangles = Triangles();
  EXPECT_EQ(Mismatches(ReadPng(File("start.png")), WithArrow(triangles, 160, 100)), 0);
  EXPECT_EQ(Mismatches(ReadPng(File("moved.png")), WithArrow(triangles, 100, 80)), 0);
  EXPECT_EQ(Mismatches(ReadPng(File("centred.png")), WithArrow(triangles, 160, 100)), 0);
  EXPECT_EQ(Mismatches(ReadPng(File("edge.png")), WithArrow(triangles, 316, 192)), 0);
}

TEST_F(ProgramTest, MousedemoEndsOnAKey) {
  auto r = testsupport::RunOnEmulatedPc(MOUSEDEMO_PATH,
                                        {"--headless", "--keys", "0.5:space", "--max-time", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
}

int LitPixels(const PngImage& image) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, y);
      n += (p[0] | p[1] | p[2]) != 0;
    }
  return n;
}

TEST_F(ProgramTest, ShapesRunsItsSevenPhasesAndEndsOnTheSeventhKey) {
  std::vector<std::string> args{"--headless",
                                "--clock",
                                "12:34:56",
                                "--max-time",
                                "20",
                                "--keys",
                                "0.3:a,0.6:b,0.9:c,1.2:d,1.5:e,1.8:f,2.4:g"};
  for (int phase = 1; phase <= 7; ++phase) {
    double t = phase < 7 ? 0.3 * phase - 0.02 : 2.35;
    args.push_back("--screenshot");
    args.push_back(std::to_string(t) + ":" + File("phase" + std::to_string(phase) + ".png"));
  }
  args.push_back("--screenshot");
  args.push_back("exit:" + File("end.png"));
  auto r = testsupport::RunOnEmulatedPc(SHAPES_PATH, args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<PngImage> shots;
  for (int phase = 1; phase <= 7; ++phase) {
    shots.push_back(ReadPng(File("phase" + std::to_string(phase) + ".png")));
    ASSERT_EQ(shots.back().width, 320) << "phase " << phase;
    EXPECT_GT(LitPixels(shots.back()), 500) << "phase " << phase << " draws";
    if (phase > 1) {
      EXPECT_NE(shots[phase - 1].rgb, shots[phase - 2].rgb);
    }
  }
  // Lines light fewer pixels than filled rectangles, outlines fewer than discs.
  EXPECT_LT(LitPixels(shots[1]), LitPixels(shots[2]));
  EXPECT_LT(LitPixels(shots[3]), LitPixels(shots[4]));
  // Ended by the seventh key (status 0 well before --max-time): the last picture before the
  // return to text mode is one of the flood fills, drawn on since the one of phase 7.
  PngImage end = ReadPng(File("end.png"));
  ASSERT_EQ(end.width, 320);
  EXPECT_NE(end.rgb, shots[6].rgb);
  EXPECT_GT(LitPixels(end), 500);
}

// Keeping frames (a video recording) adds scanned-line events the program cannot see; what it
// draws, and when, must not change.
TEST_F(ProgramTest, ShapesDrawsTheSameWhetherOrNotFramesAreKept) {
  std::vector<std::string> args{"--headless", "--max-time", "10", "--keys",
                                "0.5:a,1:a,1.5:a,2:a,2.5:a,3:a,3.5:a"};
  auto plain = args, recorded = args;
  plain.insert(plain.end(), {"--screenshot", Shot(2.6, "plain.png")});
  recorded.insert(recorded.end(),
                  {"--screenshot", Shot(2.6, "recorded.png"), "--record-video", File("video.y4m")});
  auto a = testsupport::RunOnEmulatedPc(SHAPES_PATH, plain);
  auto b = testsupport::RunOnEmulatedPc(SHAPES_PATH, recorded);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  PngImage first = ReadPng(File("plain.png")), second = ReadPng(File("recorded.png"));
  ASSERT_EQ(first.width, 320);
  EXPECT_GT(LitPixels(first), 500);
  EXPECT_EQ(first.rgb, second.rgb);
}

}  // namespace
}  // namespace progtest
