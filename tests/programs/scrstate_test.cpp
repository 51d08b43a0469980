/*
 * Runs the program headless on the emulated PC and judges it by its screen and its error output.
 * One test takes a screenshot while the program waits for its key, finds the label and value
 * colours from the picture itself, then reads each number back by matching font cells. The other
 * takes a check script and its sample failure out of the README, runs the script as it stands, and
 * runs it again with one expected value altered.
 */
#include <gtest/gtest.h>

#include <string>

#include "png_image.h"
#include "program_dir.h"
#include "screen_text.h"
#include "support/run_on_emulated_pc.h"
#include "support/temp_dir.h"

namespace progtest {
namespace {

using ScrstateTest = ProgramTest;

// Scans the 8x8 cell row by row for the first pixel that differs from the background. A blank cell
// gives the background itself, so callers compare the result with it before trusting it as an ink.
Rgb FirstInk(const PngImage& img, int x, int y, Rgb background) {
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      if (!(PixelAt(img, x + col, y + row) == background)) return PixelAt(img, x + col, y + row);
  return background;
}

TEST_F(ScrstateTest, ShowsTheFifteenValuesOfA320x200Screen) {
  // The picture is taken at 0.5 s, before the key at 1 s ends the program.
  auto run = testsupport::RunOnEmulatedPc(
      SCRSTATE_PATH, {"--headless", "--keys", "1:esc", "--screenshot", Shot(0.5, "state.png"),
                      "--screenshot", "exit:" + File("end.png"), "--max-time", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  PngImage img = ReadPng(File("state.png"));
  ASSERT_EQ(img.width, 320);

  const Rgb background = PixelAt(img, 0, 0);
  // The first label's "A" gives the label colour; the values are in another.
  const Rgb label = FirstInk(img, 35, 40, background);
  ASSERT_NE(label, background);
  ASSERT_TRUE(CellShows(img, 35, 40, 'A', label));
  // Cell 20 counted from 0, at x = 195, is the last letter of the fourth label: 70 = 40 + 3 * 10.
  ASSERT_TRUE(CellShows(img, 35 + 8 * 20, 70, 'h', label));  // ScrnLogicalPixelWidth

  // Each x follows from the digit count, as the numbers end at x = 264: "320" starts at 264 - 3 *
  // 8 = 240.
  const struct {
    int x;
    const char* text;
  } values[] = {{256, "0"},   {256, "0"}, {256, "3"}, {240, "320"}, {248, "80"},
                {240, "200"}, {256, "0"}, {256, "0"}, {256, "0"},   {256, "0"},
                {256, "0"},   {256, "0"}, {256, "0"}, {248, "80"},  {240, "200"}};
  const Rgb ink = FirstInk(img, 256, 40, background);  // the first "0"
  EXPECT_NE(ink, background);
  EXPECT_NE(ink, label);
  int y = 40;
  for (const auto& v : values) {
    int n = static_cast<int>(std::string(v.text).size());
    EXPECT_EQ(ReadText(img, v.x, y, n, ink, "0123456789"), std::string(v.text)) << "row " << y;
    EXPECT_EQ(v.x + 8 * n, 264);                            // the last digits line up
    EXPECT_TRUE(CellShows(img, v.x + 8 * n, y, ' ', ink));  // nothing after them
    y += 10;
  }
  // It returns to text mode at the end; the exit screenshot still shows the state.
  EXPECT_EQ(ReadPng(File("end.png")).rgb, img.rgb);
}

// The README's script of checks for scrstate passes, and the failure it shows is the one a
// wrong DAC value gives.
TEST_F(ScrstateTest, TheReadmesChecksPassAndItsFailureIsWhatAWrongOneSays) {
  const std::string readme = testsupport::ReadText(README_PATH);
  const std::string first = "# scrstate: its screen half a second in";
  auto from = readme.find(first);
  ASSERT_NE(from, std::string::npos);
  std::string script = readme.substr(from, readme.find("```", from) - from);
  auto shown = readme.find("SCRSTATE: scrstate-test.txt:");
  ASSERT_NE(shown, std::string::npos);
  // The + 1 keeps the newline, since the whole error output is compared with this text.
  std::string failure = readme.substr(shown, readme.find('\n', shown) + 1 - shown);

  WriteFile("scrstate-test.txt", script);
  // The script is named relative to the working folder, so that a message naming it can match the
  // README's.
  auto run = testsupport::RunOnEmulatedPc(
      SCRSTATE_PATH, {"--headless", "--script", "scrstate-test.txt"}, Dir().string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::string good = "check dac 2 0 42 0 ";
  auto dac = script.find(good);
  ASSERT_NE(dac, std::string::npos);
  // Only one digit changes, so the script keeps its length and its lines stay where they were.
  script.replace(dac, good.size(), "check dac 2 0 42 1 ");
  WriteFile("scrstate-test.txt", script);
  run = testsupport::RunOnEmulatedPc(SCRSTATE_PATH, {"--headless", "--script", "scrstate-test.txt"},
                                     Dir().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, failure);
}

}  // namespace
}  // namespace progtest
