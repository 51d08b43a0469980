// The mixer: device channels at their own rates resampled into one 48 kHz stereo stream.
#include "pc/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/pc/audio_analysis.h"

namespace {

using pc::Nanos;

// A device that makes a sine (left, right amplitudes given) at its own rate.
class ToneSource : public pc::AudioSource {
 public:
  ToneSource(pc::AudioMixer& mixer, int samplesPerFrame, double rate, double hz, float left,
             float right)
      : rate_(rate), hz_(hz), left_(left), right_(right), spf_(samplesPerFrame) {
    channel_ = mixer.addChannel("tone", samplesPerFrame, rate, this);
  }
  void renderAudioUpTo(Nanos t) override {
    auto due = static_cast<std::uint64_t>(static_cast<double>(t) * rate_ / 1e9);
    std::vector<float> buf;
    for (; frame_ < due; ++frame_) {
      float v = static_cast<float>(
          std::sin(2 * std::numbers::pi * hz_ * static_cast<double>(frame_) / rate_));
      buf.push_back(v * left_);
      if (spf_ == 2) buf.push_back(v * right_);
    }
    channel_->push(buf);
  }

 private:
  double rate_, hz_;
  float left_, right_;
  int spf_;
  std::uint64_t frame_ = 0;
  pc::AudioChannel* channel_;
};

class Capture : public pc::AudioSink {
 public:
  void writeAudio(std::span<const float> s) override {
    data.insert(data.end(), s.begin(), s.end());
  }
  std::vector<float> data;
};

// Runs two tones for `seconds`, asking for output at the given steps (cycled).
std::vector<float> RunTwoTones(double seconds, const std::vector<Nanos>& steps) {
  pc::AudioMixer mixer;
  ToneSource a(mixer, 1, 1e6 / 45, 440, 0.3f, 0.3f);        // a DMA card at TC 211
  ToneSource b(mixer, 2, 617400.0 / 20, 1000, 0.0f, 0.4f);  // a wavetable card, 20 voices
  Capture sink;
  mixer.addSink(&sink);
  mixer.start(0);
  auto end = static_cast<Nanos>(seconds * 1e9);
  std::size_t i = 0;
  for (Nanos t = 0; t < end; t += steps[i++ % steps.size()]) mixer.renderUpTo(t);
  mixer.finish(end);
  EXPECT_EQ(mixer.framesWritten() * 2, sink.data.size());
  return sink.data;
}

TEST(AudioMixer, TwoSourcesAtTheirOwnRatesMixInto48kHzStereo) {
  std::vector<float> out = RunTwoTones(0.5, {pc::kNanosPerMilli});
  ASSERT_EQ(out.size(), 2u * 24000) << "exactly the frames of half a second";
  std::vector<float> left = audiotest::Channel(out, 2, 0);
  std::vector<float> right = audiotest::Channel(out, 2, 1);
  std::vector<float> difference(left.size());
  for (std::size_t i = 0; i < left.size(); ++i) difference[i] = right[i] - left[i];
  // Leave out the fades at both ends.
  std::span<const float> l(left.begin() + 1000, left.end() - 1000);
  std::span<const float> d(difference.begin() + 1000, difference.end() - 1000);
  EXPECT_NEAR(audiotest::ZeroCrossingFrequency(l, 48000), 440.0, 440 * 0.005);
  EXPECT_NEAR(audiotest::ZeroCrossingFrequency(d, 48000), 1000.0, 1000 * 0.005);
  EXPECT_NEAR(audiotest::Peak(l), 0.3f, 0.01f);
  EXPECT_NEAR(audiotest::Peak(d), 0.4f, 0.01f);
}

TEST(AudioMixer, OutputDoesNotDependOnWhenItIsAskedFor) {
  std::vector<float> even = RunTwoTones(0.3, {pc::kNanosPerMilli});
  std::vector<float> ragged = RunTwoTones(0.3, {7'300'001, 13, 250'000, 21'000'017, 999});
  EXPECT_EQ(even, ragged);
}

TEST(AudioMixer, StartAndEndFadeWithoutAJump) {
  pc::AudioMixer mixer;
  // A constant level is the worst case for a click: use a source whose output is 0.5 always.
  class Level : public pc::AudioSource {
   public:
    explicit Level(pc::AudioMixer& m) { c_ = m.addChannel("level", 1, 30000, this); }
    void renderAudioUpTo(Nanos t) override {
      auto due = static_cast<std::uint64_t>(t / 1000 * 3 / 100);
      std::vector<float> buf(due - frame_, 0.5f);
      frame_ = due;
      c_->push(buf);
    }
    pc::AudioChannel* c_;
    std::uint64_t frame_ = 0;
  } level(mixer);
  Capture sink;
  mixer.addSink(&sink);
  mixer.start(0);
  for (Nanos t = 0; t < 200 * pc::kNanosPerMilli; t += 3 * pc::kNanosPerMilli) mixer.renderUpTo(t);
  mixer.finish(200 * pc::kNanosPerMilli);
  std::vector<float> left = audiotest::Channel(sink.data, 2, 0);
  ASSERT_EQ(left.size(), 9600u);
  EXPECT_EQ(left.front(), 0.0f);
  EXPECT_EQ(left.back(), 0.0f);
  float maxStep = 0;
  for (std::size_t i = 1; i < left.size(); ++i)
    maxStep = std::max(maxStep, std::fabs(left[i] - left[i - 1]));
  // The level is reached over 5 ms at both ends, never in one jump.
  EXPECT_LT(maxStep, 0.5f / pc::AudioMixer::kFadeFrames * 1.5f);
  EXPECT_NEAR(left[left.size() / 2], 0.5f, 0.01f);
}

TEST(AudioMixer, NothingIsKeptBeforeStart) {
  pc::AudioMixer mixer;
  ToneSource tone(mixer, 1, 22050, 440, 0.5f, 0.5f);
  Capture sink;
  mixer.addSink(&sink);
  mixer.renderUpTo(100 * pc::kNanosPerMilli);
  EXPECT_TRUE(sink.data.empty());
  mixer.start(100 * pc::kNanosPerMilli);
  mixer.finish(150 * pc::kNanosPerMilli);
  EXPECT_EQ(sink.data.size(), 2u * 2400) << "50 ms from the start";
}

}  // namespace
