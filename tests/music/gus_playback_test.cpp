// Modules played through the emulated wavetable card, judged by what it sounds like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "music/gus.h"
#include "music/module.h"
#include "music/player_state.h"
#include "music/tables.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "support/temp_dir.h"
#include "tests/music/module_files.h"
#include "tests/music/song_harness.h"
#include "tests/pc/sound/sound_capture.h"
#include "timer/clock.h"
#include "tools/compressed_module.h"

namespace {

using musictest::C;

// Plays `song` from a compressed module file for `seconds` and returns the left channel.
std::vector<float> Play(const modfile::Module& song, double seconds) {
  testsupport::TempDir dir;
  dir.Write("SONG.CMP", cmod::Pack(modfile::Serialize(song), /*quick=*/true));
  pc::Machine machine(pc::MachineConfig{.dosDirectory = dir.path().string()});
  rt::Session session(machine);
  ModuleRecord* module = nullptr;
  EXPECT_EQ(LoadModule("SONG.CMP", 0, module), 0);
  std::uint16_t port = 0;
  EXPECT_TRUE(GusDetect(port));
  SetClockRate(1000);
  PlayingModule = *module;
  GusStart(port);
  EXPECT_NE(gus::ClockSlot(), 0);
  std::vector<float> stereo =
      audiotest::Capture(machine, static_cast<pc::Nanos>(seconds * pc::kNanosPerSecond));
  GusStop();
  RestoreClock();
  FreeModule(module);
  std::vector<float> left(stereo.size() / 2);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
  return left;
}

// One looped sine cycle of `cycle` bytes as sample 1.
modfile::Module SineSong(int cycle) {
  modfile::Module m = musictest::TinySong();
  auto& s = m.samples[0];
  s.data.resize(cycle);
  for (int i = 0; i < cycle; ++i) {
    s.data[i] = static_cast<std::uint8_t>(
        static_cast<std::int8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * i / cycle))));
  }
  s.loopStart = 0;
  s.loopLength = static_cast<std::uint32_t>(cycle);
  s.volume = 64;
  return m;
}

// Frequency from the first and last upward zero crossing between `from` and `to` (in frames).
double MeasuredFrequency(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from; i + 1 < to; ++i) {
    if (x[i] < 0 && x[i + 1] >= 0) {
      double at = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return (crossings - 1) * 48000.0 / (last - first);
}

TEST(GusPlayback, LoopedSampleAtPeriod428PlaysAtTheTablesFrequency) {
  BuildFrequencyTable();
  modfile::Module song = SineSong(32);
  song.setCell(0, 0, 0, C(428, 1));
  std::vector<float> left = Play(song, 2.5);
  // 20 active voices: 617400 / 20 frames a second, the position moving F(428) / 1024 a frame.
  double expected = FrequencyTable[428] / 1024.0 * (617400.0 / 20) / 32;
  double measured = MeasuredFrequency(left, 24000, left.size());
  EXPECT_NEAR(measured, expected, expected * 0.005);
  float peak = *std::max_element(left.begin() + 24000, left.end());
  EXPECT_GT(peak, 0.05f) << "audible";
}

TEST(GusPlayback, VolumeChangesRampWithoutSteps) {
  modfile::Module song = SineSong(64);
  song.setCell(0, 0, 0, C(856, 1));
  song.setCell(0, 4, 0, C(0, 0, 0xA, 0x0F));    // down 15 a tick
  song.setCell(0, 5, 0, C(0, 0, 0xC, 0x3F));    // straight back up
  song.setCell(0, 6, 0, C(856, 1, 0xC, 0x10));  // restarted, quieter
  song.setCell(0, 8, 0, C(0, 0, 0xC, 0x00));    // silenced
  std::vector<float> left = Play(song, 1.3);
  float peak = 0, biggestStep = 0;
  for (std::size_t i = 1; i < left.size(); ++i) {
    peak = std::max(peak, std::abs(left[i]));
    biggestStep = std::max(biggestStep, std::abs(left[i] - left[i - 1]));
  }
  ASSERT_GT(peak, 0.05f);
  // A sine at 65 Hz moves at most 1 % of its amplitude from one frame to the next, and the
  // card's fastest ramp (rate 3Fh) takes 16 % of the level off per card frame, 10 % per output
  // frame. A jump of the volume register would move by much more: 63 to 48 alone is 24 %.
  EXPECT_LT(biggestStep, peak * 0.12f);
  float tail = 0;
  for (std::size_t i = left.size() - 4800; i < left.size(); ++i)
    tail = std::max(tail, std::abs(left[i]));
  EXPECT_LT(tail, peak * 0.01f) << "C00 silences the voice";
}

// A sample without loop that ends on a loud value: its voice stops and keeps sounding that
// value, which the card's AC-coupled output must not pass on as an offset for the rest.
TEST(GusPlayback, ASampleThatEndsLoudLeavesNoOffset) {
  modfile::Module song = SineSong(64);
  auto& s = song.samples[0];
  s.data.resize(2000);
  std::fill(s.data.begin() + 1000, s.data.end(), std::uint8_t{96});
  s.loopStart = s.loopLength = 0;
  song.setCell(0, 0, 0, C(428, 1));
  std::vector<float> left = Play(song, 3.0);
  ASSERT_GT(left.size(), 3 * 48000u - 100);
  // The sample lasts a quarter of a second at period 428; the rest from 1 s on.
  std::span<const float> rest = std::span(left).subspan(48000);
  double mean = 0;
  for (float v : rest) mean += v;
  mean /= static_cast<double>(rest.size());
  EXPECT_LT(20 * std::log10(std::abs(mean) + 1e-12), -60.0) << mean;
  EXPECT_GT(*std::max_element(left.begin(), left.begin() + 9600), 0.05f) << "audible";
}

TEST(GusPlayback, DemoModuleSoundsThroughTheCard) {
  testsupport::TempDir dir;
  pc::Machine machine(pc::MachineConfig{
      .dosDirectory = std::filesystem::path(DEMO_MODULE_PATH).parent_path().string()});
  rt::Session session(machine);
  ModuleRecord* module = nullptr;
  ASSERT_EQ(LoadModule("demo.cmod", 0, module), 0);
  std::uint16_t port = 0;
  ASSERT_TRUE(GusDetect(port));
  SetClockRate(1000);
  PlayingModule = *module;
  GusStart(port);
  std::vector<float> stereo = audiotest::Capture(machine, 8 * pc::kNanosPerSecond);
  GusStop();
  RestoreClock();
  FreeModule(module);
  // Loud enough every second, never clipping.
  for (std::size_t second = 0; second < 8; ++second) {
    double sum = 0;
    float peak = 0;
    for (std::size_t i = second * 96000; i < (second + 1) * 96000 && i < stereo.size(); ++i) {
      sum += stereo[i] * stereo[i];
      peak = std::max(peak, std::abs(stereo[i]));
    }
    double rms = std::sqrt(sum / 96000);
    EXPECT_GT(rms, 0.02) << second;
    EXPECT_LT(peak, 1.0f) << second;
  }
  EXPECT_EQ(OrderPos, 2) << "8 s in: the second pattern plays";
}

}  // namespace
