// Sound reaches the host's audio device: SDL's disk driver writes what the device plays to a
// file, which must hold the tone the machine's mixer was given.
#include "host/frontends/audio_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace {

TEST(AudioDevice, ToneReachesTheDevice) {
  std::string file =
      (std::filesystem::temp_directory_path() / ("sdl_disk_" + std::to_string(::getpid())))
          .string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

  constexpr double kTone = 1000;
  constexpr int kRate = pc::AudioMixer::kDefaultOutputRate;
  {
    std::string error;
    auto device = host::AudioDevice::Open(error);
    ASSERT_TRUE(device) << error;
    // 150 ms of stereo tone in the mixer's small blocks: within what the queue keeps.
    std::vector<float> block(2 * 480);
    for (int n = 0; n < 15; ++n) {
      for (std::size_t i = 0; i < block.size() / 2; ++i) {
        double t = static_cast<double>(n * 480 + static_cast<int>(i)) / kRate;
        block[2 * i] = block[2 * i + 1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * kTone * t));
      }
      device->writeAudio(block);
    }
    EXPECT_EQ(device->framesQueued(), 15u * 480u);
  }  // the device plays out its queue before it closes

  const std::string bytes = testsupport::ReadText(file);
  if (!std::getenv("KEEP_DISK_AUDIO")) std::filesystem::remove(file);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  // Left channel: the rising zero crossings, from the first to the last one.
  std::vector<std::size_t> crossings;
  bool armed = false;  // been clearly negative: silence and noise never count
  for (std::size_t i = 0; i < samples.size(); i += 2) {
    if (samples[i] < -0.1f) armed = true;
    if (armed && samples[i] >= 0) {
      crossings.push_back(i / 2);
      armed = false;
    }
  }
  ASSERT_GT(crossings.size(), 100u) << "no tone in " << samples.size() << " samples";
  double periods = static_cast<double>(crossings.size() - 1);
  double seconds = static_cast<double>(crossings.back() - crossings.front()) /
                   pc::AudioMixer::kDefaultOutputRate;
  double measured = periods / seconds;
  EXPECT_NEAR(measured, kTone, kTone * 0.01);
}

}  // namespace
