#include <gtest/gtest.h>

#include "png_image.h"
#include "program_dir.h"
#include "screen_text.h"
#include "support/run_on_emulated_pc.h"

namespace progtest {
namespace {

using ScrstateTest = ProgramTest;

Rgb FirstInk(const PngImage& img, int x, int y, Rgb background) {
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      if (!(PixelAt(img, x + col, y + row) == background)) return PixelAt(img, x + col, y + row);
  return background;
}

TEST_F(ScrstateTest, ShowsTheFifteenValuesOfA320x200Screen) {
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
  ASSERT_TRUE(CellShows(img, 35 + 8 * 20, 70, 'h', label));  // ScrnLogicalPixelWidth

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

}  // namespace
}  // namespace progtest
