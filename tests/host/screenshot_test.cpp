/*
 * Checks screenshots from the option text through to the pixels of the saved PNG. Most tests that
 * check a picture build a machine, attach frame sinks and a list of requests to it, let virtual
 * time pass and read the file back with libpng; others call the parser or the writer directly, or
 * run the test program with command-line options. The order matters: sinks and requests are
 * attached before the moment of the shot, because pictures are collected while the machine
 * advances. Pixel checks compare with DAC colours widened from 6 to 8 bits.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/capture/png_writer.h"
#include "host/capture/screenshots.h"
#include "pc/machine.h"
#include "pc/video/rom_fonts.h"
#include "pc/video/vga_timing.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

// Rows run from the top, three bytes a pixel, with no padding between rows. A default-made Png is
// 0 by 0, which is also what a failed read returns.
struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool hasPhys = false;
  png_uint_32 physX = 0, physY = 0;
  int physUnit = -1;
  // In a 320-wide picture pixel (5, 2) starts at byte (2 * 320 + 5) * 3 = 1935. There is no range
  // check, so x and y must lie inside the picture.
  const std::uint8_t* at(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                            3;
  }
};

// A failed read is reported with ADD_FAILURE, since the ASSERT macros need a function returning
// void. The caller gets an empty picture, and its own check of the width keeps it from reading
// pixels.
Png ReadPng(const std::string& path) {
  Png out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 on the first pass; a libpng error in the calls below jumps back here with
  // another value. A new Png is returned instead of `out`, whose fields may have changed since
  // setjmp and so can't be relied on after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    ADD_FAILURE() << "bad PNG " << path;
    return Png{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  // The buffer below counts three bytes a pixel, which fits only 8-bit RGB without alpha.
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png_get_bit_depth(png, info), 8);
  // Without a pHYs chunk `unit` stays 0, which is also PNG_RESOLUTION_UNKNOWN; only hasPhys tells
  // the two cases apart.
  int unit = 0;
  out.hasPhys = png_get_pHYs(png, info, &out.physX, &out.physY, &unit) != 0;
  out.physUnit = unit;
  out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
  // libpng fills the picture through one pointer per row. They point into out.rgb, so it has to
  // have its full size before they are taken and must not be resized until the read is done.
  std::vector<png_bytep> rows(static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    rows[static_cast<std::size_t>(y)] =
        out.rgb.data() + static_cast<std::size_t>(y) * out.width * 3;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

// Gives each test a folder with the test's name in it, so that two tests of this fixture running
// at once don't meet in the same files.
class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("screenshot_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// Times come out in nanoseconds. The first colon ends the time, so "exit:c:d.png" leaves "c:d.png"
// as the path, and `exit` is a request with no time.
TEST(ScreenshotOption, ParsesTimeOrExitAndTheFile) {
  auto r = host::ParseScreenshot("1.5:shots/a.png");
  EXPECT_EQ(r.time, 1'500'000'000);
  EXPECT_EQ(r.path, "shots/a.png");
  r = host::ParseScreenshot("exit:c:d.png");
  EXPECT_FALSE(r.time);
  EXPECT_EQ(r.path, "c:d.png");
  // In turn: no colon, a time that is no number, an empty time, an empty path, a negative time,
  // and letters after the number.
  for (const char* bad : {"a.png", "x:a.png", ":a.png", "2:", "-1:a.png", "1s:a.png"}) {
    EXPECT_THROW(host::ParseScreenshot(bad), host::ScreenshotError) << bad;
  }
}

TEST_F(ScreenshotTest, KnownPlanePatternIsSavedPixelForPixelWithTheAspect) {
  pc::Machine m;
  pc::Registers r;
  r.ax = 0x0013;
  m.interrupt(0x10, r);
  // The low byte, 04h, picks the sequencer's memory mode register and the high byte, 06h, is its
  // value: chain-4 off. Four neighbouring pixels then share an address, one in each plane: pixel
  // (5, 2) is plane 1, address 80 * 2 + 1 = 161.
  m.outw(0x3C4, 0x0604);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      m.vga().planes().setPlaneByte(x % 4, static_cast<std::uint32_t>(80 * y + x / 4),
                                    static_cast<std::uint8_t>(x ^ y));
  host::FrameSinks frames(m.vga());
  host::Screenshots shots(m, frames, {{pc::kNanosPerSecond / 10, file("a.png")}}, "TEST");
  m.advanceTo(pc::kNanosPerSecond / 5);
  ASSERT_EQ(shots.written(), 1);
  Png png = ReadPng(file("a.png"));
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  // Counted rather than checked one by one: a wrong picture gives one number, not up to 192,000
  // failures.
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      auto e = m.vga().dacEntry(static_cast<std::uint8_t>(x ^ y));
      // The DAC holds 6 bits a colour. Repeating the top two bits at the bottom stretches 0..63
      // over 0..255: 63 gives 252 | 3 = 255, and 42 gives 168 | 2 = 170.
      for (int k = 0; k < 3; ++k)
        wrong += png.at(x, y)[k] != static_cast<std::uint8_t>((e[k] << 2) | (e[k] >> 4));
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(png.hasPhys);
  // pHYs stores pixels per unit, the inverse of a pixel's size, so a pixel 5 wide and 6 tall is
  // written as 6 across and 5 down. With the unit unknown only the ratio counts.
  EXPECT_EQ(png.physX, 6u) << "pixels 5 wide to 6 tall";
  EXPECT_EQ(png.physY, 5u);
  EXPECT_EQ(png.physUnit, PNG_RESOLUTION_UNKNOWN);
}

TEST_F(ScreenshotTest, PicturesAreScannedOnlyShortlyBeforeATimedScreenshot) {
  pc::Machine m;
  pc::Registers r;
  r.ax = 0x0013;
  m.interrupt(0x10, r);
  host::FrameSinks frames(m.vga());
  host::Screenshots shots(m, frames, {{5 * pc::kNanosPerSecond, file("late.png")}}, "TEST");
  // Three seconds before the shot is due nothing should be asking for pictures yet.
  m.advanceTo(2 * pc::kNanosPerSecond);
  EXPECT_FALSE(m.vga().picturesWanted());
  // Drawn only after the check at 2 s, so the red in the file shows that scanning did start in
  // time for the shot.
  for (std::uint16_t o = 0; o < 64000; ++o) m.videoWrite(o, 4);  // chain-4: all red
  m.advanceTo(5 * pc::kNanosPerSecond + 1);
  EXPECT_EQ(shots.written(), 1);
  EXPECT_FALSE(m.vga().picturesWanted()) << "off again after the last one";
  Png png = ReadPng(file("late.png"));
  ASSERT_EQ(png.width, 320);
  // Colour 4 is 42, 0, 0 in the DAC, and 42 widens to 170.
  EXPECT_EQ(png.at(0, 0)[0], 170);
  EXPECT_EQ(png.at(319, 199)[2], 0);
}

TEST_F(ScreenshotTest, UnwritablePathNamesTheFileAndLeavesNothingBehind) {
  pc::Frame frame;
  frame.resize(4, 2);
  fs::create_directory(dir_ / "taken.png");  // a folder where the file should go
  try {
    host::WritePng(frame, file("taken.png"));
    ADD_FAILURE() << "no error";
  } catch (const host::PngError& e) {
    // The message has to hold the path that was asked for, not that of some temporary file.
    EXPECT_NE(std::string(e.what()).find(file("taken.png")), std::string::npos) << e.what();
  }
  EXPECT_THROW(host::WritePng(frame, file("missing/a.png")), host::PngError);
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_)) ++entries;
  // The one entry is the folder taken.png made above.
  EXPECT_EQ(entries, 1) << "no temporary file left";
}

TEST_F(ScreenshotTest, ProgramSavesTheTextScreenAtExit) {
  auto r = testsupport::RunProgram(
      TESTPROG_PATH, {"--headless", "--keys", "1:0", "--screenshot", "exit:" + file("end.png"),
                      "--screenshot", "0.5:" + file("mid.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"end.png", "mid.png"}) {
    Png png = ReadPng(file(name));
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 400);
    // "Hello..." starts the first line: the 8x16 glyph of 'H', light grey on black.
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The font has 16 bytes a character, one for each row, with the leftmost pixel in bit 7.
        // 'H' is 72, so its row 3 is byte 72 * 16 + 3 = 1155.
        bool on = pc::rom_fonts::kFont8x16['H' * 16 + y] & (0x80 >> x);
        wrong += png.at(x, y)[0] != (on ? 170 : 0);
      }
    }
    EXPECT_EQ(wrong, 0) << name;
  }
}

// Runs that draw mode 13h all in colour 4 (red), then end in one of the ways below: the `exit:`
// screenshot shows the last frame scanned out whole, and the last graphics one after a return
// to text mode; never a frame the mode changed in, nor the one being scanned out at the end.
TEST_F(ScreenshotTest, AtExitTheLastWholeFrameAndTheLastGraphicsOneAfterTextMode) {
  using pc::vga_timing::TimeOfLine;
  auto setMode = [](pc::Machine& m, std::uint16_t mode) {
    pc::Registers r;
    r.ax = mode;  // takes the mode set's 20 ms, more than a frame
    m.interrupt(0x10, r);
  };
  auto fill = [](pc::Machine& m, std::uint8_t colour) {
    for (std::uint16_t o = 0; o < 64000; ++o) m.videoWrite(o, colour);  // chain-4
  };
  auto red = [&](pc::Machine& m) {
    setMode(m, 0x0013);
    fill(m, 4);
  };
  struct Case {
    const char* name;
    std::function<void(pc::Machine&)> run;
    int width;  // 320: all red, top and bottom rows alike; 640: the text screen
  } cases[] = {
      {"text mode, frames later",
       [&](pc::Machine& m) {
         red(m);
         m.advanceTo(TimeOfLine(10, 0));
         setMode(m, 0x0003);
         m.advanceTo(TimeOfLine(30, 100));
       },
       320},
      {"text mode from the middle of a frame, that frame out since",
       [&](pc::Machine& m) {
         red(m);
         m.advanceTo(TimeOfLine(10, 200));
         setMode(m, 0x0003);
       },
       320},
      {"blue from the middle of a frame, the end before that frame is out",
       [&](pc::Machine& m) {
         red(m);
         // Frame 10 would be red above and blue below; the expected picture is all red, so it
         // can't be this one.
         m.advanceTo(TimeOfLine(10, 200));
         fill(m, 1);
       },
       320},
      {"text mode before a graphics frame was out whole",
       [&](pc::Machine& m) {
         red(m);
         // Guards what the case rests on: the mode set ends inside frame 1, so no frame has been
         // graphics from its first line to its last. A failed ASSERT here leaves only the lambda,
         // not the test.
         ASSERT_LT(m.now(), TimeOfLine(2, 0));
         setMode(m, 0x0003);
         m.advanceTo(TimeOfLine(10, 0));
       },
       640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine m;
    host::FrameSinks frames(m.vga());
    // A request without a time waits for atExit, which the test has to call itself once the run is
    // over.
    host::Screenshots shots(m, frames, {{std::nullopt, file("end.png")}}, "TEST");
    c.run(m);
    shots.atExit();
    ASSERT_EQ(shots.written(), 1);
    Png png = ReadPng(file("end.png"));
    EXPECT_EQ(png.width, c.width);
    // The text screen is checked by its width alone; after a wrong width the positions below would
    // mean nothing.
    if (png.width != 320 || c.width != 320) continue;
    // Top, middle and bottom rows at both edges, each pixel packed as RRGGBB so that one
    // comparison covers all three colours: red is AA0000h.
    for (int y : {0, 100, 199})
      for (int x : {0, 319})
        EXPECT_EQ(png.at(x, y)[0] * 65536 + png.at(x, y)[1] * 256 + png.at(x, y)[2], 170 * 65536)
            << x << "," << y;
  }
}

// The folder doesn't exist, so the run ends with status 2 and names the path.
TEST(ScreenshotOption, UnwritableFolderIsRefusedUpFront) {
  auto r = testsupport::RunProgram(TESTPROG_PATH,
                                   {"--headless", "--screenshot", "1:/no/such/folder/a.png"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("'/no/such/folder/a.png'"), std::string::npos) << r.err;
}

}  // namespace
