// Data files of one's own made by the installed package's CMake functions: the example's
// SPRITES.DAT (modex_add_images, from its PNG files) shows on screen pixel for pixel as the PNG
// files are, and TUNE.CMOD (modex_add_module, from tune.mod) plays.
#include <gtest/gtest.h>
#include <png.h>

#include <span>
#include <string>
#include <vector>

#include "png_image.h"
#include "support/audio_analysis.h"
#include "support/run_on_emulated_pc.h"
#include "support/sound_file.h"
#include "support/temp_dir.h"

namespace {

const std::string kBuild = EXAMPLE_BUILD_DIR;
const std::string kSource = EXAMPLE_SOURCE_DIR;

struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // 4 bytes a pixel
  const std::uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// Any PNG as 8-bit RGBA (a palette's tRNS entries give the alpha).
Rgba ReadRgba(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgba out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGBA;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return Rgba{};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

// What the DAC shows of an 8-bit component that went through a 6-bit palette record.
std::uint8_t Shown(std::uint8_t v) {
  const int six = v >> 2;
  return static_cast<std::uint8_t>(six << 2 | six >> 4);
}

TEST(InstalledAssets, SpritesShowsThePngPicturesPixelForPixel) {
  testsupport::TempDir dir{"installed_assets"};
  const std::string shot = dir.File("sprites.png");
  testsupport::RunResult r = testsupport::RunOnEmulatedPc(
      kBuild + "/sprites", {"--headless", "--max-time", "20", "--dir", kBuild, "--keys", "2:esc",
                            "--screenshot", "1:" + shot});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const Rgba backdrop = ReadRgba(kSource + "/images/backdrop.png");
  const Rgba ball = ReadRgba(kSource + "/images/ball.png");
  ASSERT_EQ(backdrop.width, 320);
  ASSERT_EQ(ball.width, 24);
  // Where sprites.cpp puts the balls; each leaves the backdrop showing through its entry 0.
  struct Place {
    int x, y;
  };
  const Place balls[] = {{100, 60}, {200, 150}, {-12, 20}};
  std::vector<std::uint8_t> expected(320 * 200 * 3);
  int ballPixels = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t* p = backdrop.at(x, y);
      for (const Place& b : balls) {
        const int bx = x - b.x, by = y - b.y;
        if (bx >= 0 && by >= 0 && bx < 24 && by < 24 && ball.at(bx, by)[3] != 0) {
          p = ball.at(bx, by);
          ++ballPixels;
        }
      }
      for (int c = 0; c < 3; ++c)
        expected[(static_cast<std::size_t>(y) * 320 + x) * 3 + c] = Shown(p[c]);
    }
  EXPECT_GT(ballPixels, 2 * 400 + 200);  // two whole balls and the half of the clipped one

  const progtest::PngImage screen = progtest::ReadPng(shot);
  ASSERT_EQ(screen.width, 320);
  ASSERT_EQ(screen.height, 200);
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      for (int c = 0; c < 3; ++c)
        if (screen.at(x, y)[c] != expected[(static_cast<std::size_t>(y) * 320 + x) * 3 + c] &&
            ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " component " << c;
  EXPECT_EQ(wrong, 0);
}

TEST(InstalledAssets, BouncePlaysTheModulePackedByTheBuild) {
  testsupport::TempDir dir{"installed_assets"};
  const std::string wav = dir.File("tune.wav");
  testsupport::RunResult r = testsupport::RunOnEmulatedPc(
      kBuild + "/bounce", {"--headless", "--max-time", "20", "--dir", kBuild, "--keys", "2:esc",
                           "--record-audio", wav, "--", "TUNE.CMOD"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Playing TUNE.CMOD on the wavetable card."), std::string::npos) << r.out;
  // Music from half a second on, past the start's silence.
  testsupport::SoundFile sound = testsupport::ReadSoundFile(wav);
  ASSERT_TRUE(sound.opened) << wav;
  std::span<const float> music = sound.between(0.5, sound.seconds());
  ASSERT_FALSE(music.empty());
  EXPECT_GT(audiotest::Rms(music), 0.005);
}

}  // namespace
