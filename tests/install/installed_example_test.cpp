// The example built against the installed package runs headless to its end: it plays the demo
// module on either card, paints where the mouse was clicked, shows whole frames with the ball
// in them (drawn on the hidden page, then flipped), and ends on a key back in text mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/video/vga_palettes.h"
#include "png_image.h"
#include "support/audio_analysis.h"
#include "support/run_on_emulated_pc.h"
#include "support/sound_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using progtest::PngImage;
using progtest::ReadPng;

const std::string kExample = std::string(EXAMPLE_BUILD_DIR) + "/bounce";

constexpr std::uint8_t kWhite = 15, kYellow = 14, kLightRed = 12;

class InstalledExample : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string WriteFile(const std::string& name, const std::string& text) const {
    return dir_.Write(name, text);
  }
  // Runs with the example's build folder (where the build put DEMO.CMOD) as the DOS folder.
  static testsupport::RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--max-time", "20", "--dir", EXAMPLE_BUILD_DIR});
    return testsupport::RunOnEmulatedPc(kExample, args);
  }

  testsupport::TempDir dir_{"installed_example"};
};

bool Shows(const PngImage& image, int x, int y, std::uint8_t colour) {
  const pc::DacTable& dac = pc::Default256ColourPalette();
  const std::uint8_t* p = image.at(x, y);
  for (int c = 0; c < 3; ++c)
    if (p[c] != pc::Widen6(dac[colour * 3 + c])) return false;
  return true;
}

struct Area {
  int count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Area PixelsOf(const PngImage& image, std::uint8_t colour) {
  Area a;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (Shows(image, x, y, colour)) {
        ++a.count;
        a.left = std::min(a.left, x), a.right = std::max(a.right, x);
        a.top = std::min(a.top, y), a.bottom = std::max(a.bottom, y);
      }
  return a;
}

// RMS of a recording over [from, to) seconds; -1 when it cannot be read or holds nothing there.
double Rms(const std::string& wav, double from, double to) {
  testsupport::SoundFile sound = testsupport::ReadSoundFile(wav);
  std::span<const float> part = sound.between(from, to);
  return part.empty() ? -1 : audiotest::Rms(part);
}

TEST_F(InstalledExample, PaintsAndWipesWithTheMouseAndFlipsWholeFrames) {
  std::string script = WriteFile("input.txt",
                                 "0.5 mouse move 100 80\n"
                                 "0.6 mouse press left\n"
                                 "0.7 mouse release left\n"
                                 "0.8 mouse move 200 150\n"
                                 "1.6 mouse press right\n"
                                 "1.7 mouse release right\n"
                                 "2 key esc\n");
  testsupport::RunResult r =
      Run({"--script", script, "--screenshot", "1:" + File("a.png"), "--screenshot",
           "1.5:" + File("b.png"), "--screenshot", "1.9:" + File("c.png"), "--screenshot",
           "exit:" + File("end.png")});
  ASSERT_EQ(r.status, 0) << r.err;

  PngImage a = ReadPng(File("a.png")), b = ReadPng(File("b.png"));
  ASSERT_EQ(a.width, 320);
  ASSERT_EQ(b.width, 320);
  for (const PngImage* image : {&a, &b}) {
    EXPECT_TRUE(Shows(*image, 100, 80, kYellow));  // the paint under the click
    EXPECT_TRUE(Shows(*image, 40, 150, kWhite));   // the crosshair where the mouse is now
    EXPECT_TRUE(Shows(*image, 200, 40, kWhite));
    EXPECT_FALSE(Shows(*image, 40, 80, kWhite));  // and not where it was
  }
  // The whole ball in each frame, and it moved between them.
  Area ballA = PixelsOf(a, kLightRed), ballB = PixelsOf(b, kLightRed);
  EXPECT_EQ(ballA.right - ballA.left + 1, 16);
  EXPECT_EQ(ballA.bottom - ballA.top + 1, 16);
  EXPECT_EQ(ballB.count, ballA.count);
  EXPECT_GT(ballA.count, 150);
  EXPECT_NE(ballB.left, ballA.left);

  // The right button wiped the paint.
  PngImage c = ReadPng(File("c.png"));
  ASSERT_EQ(c.width, 320);
  EXPECT_FALSE(Shows(c, 100, 80, kYellow));
  EXPECT_TRUE(Shows(c, 40, 150, kWhite));

  // The exit chain put the text mode back; the exit screenshot is the last graphics frame
  // before it: still wiped, the crosshair where the mouse stayed.
  PngImage end = ReadPng(File("end.png"));
  ASSERT_EQ(end.width, 320);
  EXPECT_FALSE(Shows(end, 100, 80, kYellow));
  EXPECT_TRUE(Shows(end, 40, 150, kWhite));
  EXPECT_TRUE(Shows(end, 200, 40, kWhite));
}

// The arrows steer the ball while they are held, and do not end the program.
TEST_F(InstalledExample, HeldArrowsSteerTheBall) {
  auto ballAt = [&](const char* keys, const char* name) {
    testsupport::RunResult r = Run({"--sound", "none", "--no-mouse", "--keys", keys, "--screenshot",
                                    std::string("1.2:") + File(name)});
    EXPECT_EQ(r.status, 0) << keys << "\n" << r.err;
    PngImage image = ReadPng(File(name));
    EXPECT_EQ(image.width, 320) << keys;
    return PixelsOf(image, kLightRed);
  };
  Area free = ballAt("2:esc", "free.png");
  Area left = ballAt("0.3:left/1.5,2:esc", "left.png");
  Area down = ballAt("0.2:down/0.2,0.4:up/1.5,2:esc", "up.png");
  EXPECT_GT(free.count, 150);
  EXPECT_EQ(left.count, free.count) << "the whole ball";
  EXPECT_LT(left.left, free.left - 20) << "held Left turned it back";
  EXPECT_EQ(down.count, free.count);
  EXPECT_LT(down.top, free.top - 20) << "held Up turned it upwards";
}

TEST_F(InstalledExample, PlaysTheDemoModuleOnEitherCard) {
  struct Case {
    const char* sound;
    const char* message;
  };
  for (const Case& c : {Case{"gus=240", "Playing DEMO.CMOD on the wavetable card."},
                        Case{"sb=220:7", "Playing DEMO.CMOD on the DMA card."}}) {
    std::string wav = File("sound.wav");
    testsupport::RunResult r =
        Run({"--sound", c.sound, "--keys", "2:space", "--record-audio", wav});
    ASSERT_EQ(r.status, 0) << c.sound << "\n" << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.sound << "\n" << r.out;
    EXPECT_GT(Rms(wav, 0.5, 1.9), 0.005) << c.sound;
    EXPECT_EQ(r.err.find(": warning: "), std::string::npos) << c.sound << "\n" << r.err;
  }
}

TEST_F(InstalledExample, RunsSilentWithoutACardAndStillWithoutAMouse) {
  testsupport::RunResult r = Run({"--sound", "none", "--no-mouse", "--keys", "0.5:a"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("No sound card: no music."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No mouse driver"), std::string::npos) << r.out;
}

TEST_F(InstalledExample, AModuleThatCannotBePlayedIsNamedAndEndsWithStatus1) {
  WriteFile("JUNK.CMOD", "not a module at all");
  struct Case {
    std::string name, message;
  };
  for (const Case& c :
       {Case{"NOSUCH.CMOD", "NOSUCH.CMOD: cannot be opened."},
        Case{"JUNK.CMOD", "JUNK.CMOD: not a compressed 4, 6 or 8 channel module."}}) {
    testsupport::RunResult r = testsupport::RunOnEmulatedPc(
        kExample, {"--headless", "--max-time", "5", "--dir", dir_.path().string(), "--", c.name});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
  }
}

}  // namespace
