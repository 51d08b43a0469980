#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "dcl/implode.h"
#include "outfile/output_file.h"
#include "pc/video/vga_palettes.h"
#include "png_image.h"
#include "program_dir.h"
#include "screen_text.h"
#include "support/run_on_emulated_pc.h"
#include "tools/mkblitto/data_file.h"
#include "tools/mkblitto/picture.h"

namespace progtest {
namespace {

using BlittoTest = ProgramTest;

constexpr int kStatusX = 110, kStatusY = 192, kStatusCells = 15;

Rgb Entry(const std::array<std::uint8_t, 768>& pal, int i) {
  auto at = static_cast<std::size_t>(3 * i);
  return {pc::Widen6(pal[at]), pc::Widen6(pal[at + 1]), pc::Widen6(pal[at + 2])};
}

bool InStatusText(int x, int y) {
  return y >= kStatusY && x >= kStatusX && x < kStatusX + 8 * kStatusCells;
}

// Reads "X=xxxx,  Y=yyyy" from the status line.
std::optional<std::pair<int, int>> ReadStatus(const PngImage& img, Rgb ink) {
  auto text = ReadText(img, kStatusX, kStatusY, kStatusCells, ink, " -0123456789XY=,");
  if (!text || text->substr(0, 2) != "X=" || text->substr(6, 5) != ",  Y=") return std::nullopt;
  return std::pair{std::stoi(text->substr(2, 4)), std::stoi(text->substr(11, 4))};
}

// A frame of a double-buffered run: the background (colour 200 in rows 10 to 189), the picture
// at the position the status line gives, cut at the clip rectangle, its colour-0 holes showing
// the background.
void ExpectTransparentFrame(const PngImage& img, const blitto::Picture& pic) {
  ASSERT_EQ(img.width, 320);
  const Rgb background = Entry(pic.palette, blitto::kBackgroundEntry);
  auto pos = ReadStatus(img, background);
  ASSERT_TRUE(pos) << "no status line";
  auto [px, py] = *pos;
  int mismatches = 0, pictureShown = 0, holesShown = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (InStatusText(x, y)) continue;
      bool inClip = y >= 10 && y < 190;
      Rgb expected = inClip ? background : Entry(pic.palette, 0);
      int bx = x - px, by = y - py;
      if (inClip && bx >= 0 && bx < blitto::kWidth && by >= 0 && by < blitto::kHeight) {
        std::uint8_t p = pic.pixels[static_cast<std::size_t>(by * blitto::kWidth + bx)];
        if (p != 0) {
          expected = Entry(pic.palette, p);
          ++pictureShown;
        } else {
          ++holesShown;
        }
      }
      if (!(PixelAt(img, x, y) == expected) && ++mismatches <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") with the picture at (" << px << ", "
                      << py << ")";
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(pictureShown, 1000);
  EXPECT_GT(holesShown, 50);
}

TEST_F(BlittoTest, RunsSixRunsOnItsDataAndCutsThePictureAtTheClipRectangle) {
  auto run = testsupport::RunOnEmulatedPc(
      BLITTO_PATH, {"--headless", "--dir", ASSETS_DIR, "--keys",
                    "1:space,2:space,3:space,10.7:space,15:space,17:space", "--screenshot",
                    Shot(1.8, "run2.png"), "--screenshot", Shot(9.6, "run4.png"), "--screenshot",
                    Shot(14.1, "run5.png"), "--screenshot", Shot(16.2, "run6.png"), "--screenshot",
                    "exit:" + File("end.png"), "--max-time", "40"});
  ASSERT_EQ(run.status, 0) << run.err;
  const blitto::Picture pic = blitto::DrawPicture();

  // Run 2 draws straight onto the shown page: nothing above the clip rectangle, picture below.
  PngImage run2 = ReadPng(File("run2.png"));
  ASSERT_EQ(run2.width, 320);
  const Rgb black = Entry(pic.palette, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelAt(run2, x, y), black) << x << "," << y;
  int pictureRow10 = 0;
  for (int x = 120; x < 240; ++x) pictureRow10 += PixelAt(run2, x, 10) == black ? 0 : 1;
  EXPECT_GT(pictureRow10, 60);
  auto status2 = ReadStatus(run2, Entry(pic.palette, blitto::kBackgroundEntry));
  ASSERT_TRUE(status2);
  EXPECT_EQ(status2->first, 120);
  EXPECT_LT(status2->second, 10);  // still crossing the top edge

  for (const char* shot : {"run4.png", "run5.png", "run6.png"}) {
    SCOPED_TRACE(shot);
    ExpectTransparentFrame(ReadPng(File(shot)), pic);
  }
  // The positions were chosen where the picture crosses the right, the bottom and the top-left.
  auto at = [&](const char* shot) {
    return *ReadStatus(ReadPng(File(shot)), Entry(pic.palette, blitto::kBackgroundEntry));
  };
  EXPECT_GT(at("run4.png").first, 320 - blitto::kWidth);
  EXPECT_GT(at("run5.png").second, 190 - blitto::kHeight);
  EXPECT_LT(at("run6.png").first, 0);
  EXPECT_LT(at("run6.png").second, 10);
  // At the end the last picture before the return to text mode: run 6's last frame.
  ExpectTransparentFrame(ReadPng(File("end.png")), pic);
}

// BLITTO.DAT in every bad or borderline form: what the program then does. A record it cannot
// load ends the run in text mode with the reason and exit code 1; a record that ends early ends
// it with the runtime's I/O error; a picture it can load (also one beyond 64 KiB, and one whose
// stream says more than the block holds, cut at its end) runs all six runs.
TEST_F(BlittoTest, DataFileVariantsGiveTheirDefinedOutcome) {
  using Bytes = std::vector<std::uint8_t>;
  // Not images::BitmapRecord: that refuses the sizes the bad cases need.
  auto record = [](int byteWidth, int height, const Bytes& pixels) {
    const Bytes packed = dcl::Implode(pixels);
    Bytes r(4 + packed.size());
    r[0] = static_cast<std::uint8_t>(byteWidth);
    r[1] = static_cast<std::uint8_t>(height);
    r[2] = static_cast<std::uint8_t>(packed.size());
    r[3] = static_cast<std::uint8_t>(packed.size() >> 8);
    std::copy(packed.begin(), packed.end(), r.begin() + 4);
    return r;
  };
  auto dataFile = [](const Bytes& bitmapRecord) {
    std::array<std::uint8_t, blitto::kPaletteSize> palette;
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i % 64);
    return blitto::DataFile(bitmapRecord, palette);
  };
  auto pixels = [](std::size_t n) {
    Bytes p(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(i / 97 % 7);
    return p;
  };
  const Bytes good = dataFile(record(30, 40, pixels(4 * 30 * 40)));
  Bytes badHeader = good;
  badHeader[5] = 9;  // dictionary size
  const char* const damaged =
      "BLITTO: cannot load the picture from BLITTO.DAT at offset 0: the compressed picture is "
      "damaged.";
  struct Case {
    const char* what;
    std::optional<Bytes> file;  // none: no BLITTO.DAT at all
    int status;
    const char* message;  // a line of the output; empty when none is expected
  };
  const Case cases[] = {
      {"missing", std::nullopt, 1,
       "BLITTO: cannot load the palette from BLITTO.DAT at offset 5476: the file is missing or "
       "does not reach the record."},
      {"ends before the palette record", Bytes(3000, 0), 1,
       "BLITTO: cannot load the palette from BLITTO.DAT at offset 5476: the file is missing or "
       "does not reach the record."},
      {"ends inside the palette record", Bytes(good.begin(), good.end() - 1), 100,
       "Runtime error 100 at "},
      {"stream expands to less than the block", dataFile(record(30, 40, pixels(4 * 30 * 40 - 1))),
       1, damaged},
      {"bad stream header", badHeader, 1, damaged},
      {"record length 0",
       [&] {
         Bytes b = good;
         b[2] = b[3] = 0;
         return b;
       }(),
       1, damaged},
      {"stream expands to more than the block", dataFile(record(30, 40, pixels(4 * 30 * 41))), 0,
       ""},
      {"4 x width x height over 65536", dataFile(record(255, 255, pixels(4 * 255 * 255))), 0, ""},
      {"the picture as made", good, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Dir() / "BLITTO.DAT");
    if (c.file) outfile::WriteWhole((Dir() / "BLITTO.DAT").string(), *c.file);
    auto run = testsupport::RunOnEmulatedPc(
        BLITTO_PATH, {"--headless", "--dir", Dir().string(), "--keys",
                      "0.5:space,1:space,1.5:space,4:space,4.5:space,5:space", "--screenshot",
                      "exit:" + File("end.png"), "--max-time", "30"});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (*c.message) {
      EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, "");
    }
    // Six runs shown: at the end the last picture before the return to text mode.
    if (c.status == 0) {
      EXPECT_EQ(ReadPng(File("end.png")).width, 320);
    }
  }
}

}  // namespace
}  // namespace progtest
