// The mixer: device channels at their own rates resampled into one 48 kHz stereo stream.
#include "pc/sound/audio_mixer.h"

#include <gtest/gtest.h>
#include <soxr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "pc/core/worker_thread.h"
#include "tests/support/audio_analysis.h"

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
  pc::Registration sinkConnection = mixer.addSink(&sink);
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

// A mono channel's converter writes its frames straight into its output, a stereo one's go
// through a buffer a side and are interleaved: the same frames in, the same bits out.
TEST(AudioMixer, MonoConvertsAsEachSideOfStereo) {
  auto run = [](int samplesPerFrame, double rate) {
    pc::AudioMixer mixer;
    ToneSource tone(mixer, samplesPerFrame, rate, 440, 0.3f, 0.3f);
    Capture sink;
    pc::Registration sinkConnection = mixer.addSink(&sink);
    mixer.start(0);
    Nanos t = 0;
    for (Nanos step = 1; t < 400 * pc::kNanosPerMilli; step = step * 7 % 9'000'011 + 13)
      mixer.renderUpTo(t += step);
    mixer.finish(t);
    return sink.data;
  };
  for (double rate : {1e6 / 45, 617400.0 / 14, 8000.0}) {
    std::vector<float> mono = run(1, rate), stereo = run(2, rate);
    ASSERT_GT(mono.size(), 2u * 19'000) << rate;
    ASSERT_EQ(mono.size(), stereo.size()) << rate;
    for (std::size_t i = 0; i < mono.size(); ++i)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(mono[i]), std::bit_cast<std::uint32_t>(stereo[i]))
          << rate << " Hz, sample " << i;
  }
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
  pc::Registration sinkConnection = mixer.addSink(&sink);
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
  EXPECT_LT(maxStep, 0.5f / static_cast<float>(pc::AudioMixer().fadeFrames()) * 1.5f);
  EXPECT_NEAR(left[left.size() / 2], 0.5f, 0.01f);
}

TEST(AudioMixer, NothingIsKeptBeforeStart) {
  pc::AudioMixer mixer;
  ToneSource tone(mixer, 1, 22050, 440, 0.5f, 0.5f);
  Capture sink;
  pc::Registration sinkConnection = mixer.addSink(&sink);
  mixer.renderUpTo(100 * pc::kNanosPerMilli);
  EXPECT_TRUE(sink.data.empty());
  mixer.start(100 * pc::kNanosPerMilli);
  mixer.finish(150 * pc::kNanosPerMilli);
  EXPECT_EQ(sink.data.size(), 2u * 2400) << "50 ms from the start";
}

// A mono device whose frames come from a function of the frame number.
class SignalSource : public pc::AudioSource {
 public:
  SignalSource(pc::AudioMixer& mixer, double rate, std::function<float(std::uint64_t)> signal)
      : rate_(rate), signal_(std::move(signal)) {
    channel_ = mixer.addChannel("signal", 1, rate, this);
  }
  void renderAudioUpTo(Nanos t) override {
    auto due = static_cast<std::uint64_t>(static_cast<double>(t) * rate_ / 1e9);
    std::vector<float> buf;
    for (; frame_ < due; ++frame_) buf.push_back(signal_(frame_));
    channel_->push(buf);
  }
  pc::AudioChannel* channel_;

 private:
  double rate_;
  std::function<float(std::uint64_t)> signal_;
  std::uint64_t frame_ = 0;
};

std::vector<float> Record(pc::AudioMixer& mixer, double seconds) {
  Capture sink;
  pc::Registration sinkConnection = mixer.addSink(&sink);
  mixer.start(0);
  auto end = static_cast<Nanos>(seconds * 1e9);
  for (Nanos t = 0; t < end; t += pc::kNanosPerMilli) mixer.renderUpTo(t);
  mixer.finish(end);
  return audiotest::Channel(sink.data, 2, 0);
}

// A card that falls silent and plays again: the long silence skips the converter, which must
// change nothing audible: the tail before it, the silence itself and the time the sound
// comes back.
TEST(AudioMixer, SilenceBetweenSoundsIsExactAndKeepsTime) {
  constexpr double kRate = 1e6 / 45;  // a DMA card at TC 211
  auto tone = [&](std::uint64_t f) {
    double t = static_cast<double>(f) / kRate;
    bool on = t < 0.2 || (t >= 0.5 && t < 0.7);
    return on ? static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t)) : 0.0f;
  };
  pc::AudioMixer mixer;
  SignalSource source(mixer, kRate, tone);
  std::vector<float> out = Record(mixer, 0.8);
  ASSERT_EQ(out.size(), 38400u);

  // The same input through one converter from start to end.
  std::vector<float> in(static_cast<std::size_t>(0.8 * kRate));
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = tone(i);
  std::vector<float> reference(in.size() * 3);
  std::size_t used = 0, made = 0;
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  ASSERT_EQ(soxr_oneshot(kRate, 48000, 1, in.data(), in.size(), &used, reference.data(),
                         reference.size(), &made, nullptr, &quality, nullptr),
            nullptr);
  ASSERT_EQ(used, in.size());

  // Up to the sound's return (less the converter's look-ahead) both agree, the tail included.
  float worst = 0;
  for (std::size_t i = 240; i < 23900; ++i)
    worst = std::max(worst, std::fabs(out[i] - reference[i]));
  EXPECT_LT(worst, 1e-4f);
  // Well into the silence the output is exactly zero.
  for (std::size_t i = 12000; i < 23000; ++i) ASSERT_EQ(out[i], 0.0f) << "frame " << i;
  // The sound comes back at 0.5 s to within a frame, at its pitch and level.
  auto first = static_cast<std::size_t>(
      std::find_if(out.begin() + 23000, out.end(), [](float v) { return std::fabs(v) > 0.01f; }) -
      out.begin());
  auto refFirst =
      static_cast<std::size_t>(std::find_if(reference.begin() + 23000, reference.end(),
                                            [](float v) { return std::fabs(v) > 0.01f; }) -
                               reference.begin());
  EXPECT_NEAR(static_cast<double>(first), static_cast<double>(refFirst), 1.0);
  std::span<const float> back(out.begin() + 24500, out.begin() + 33000);
  EXPECT_NEAR(audiotest::ZeroCrossingFrequency(back, 48000), 440.0, 440 * 0.005);
  EXPECT_NEAR(audiotest::Peak(back), 0.5f, 0.01f);
  for (std::size_t i = 24500; i < 33000; ++i)
    ASSERT_NEAR(out[i], reference[i], 0.05f) << "at most a fraction of a frame apart, frame " << i;
}

// Level of a sine: its RMS times the square root of two.
float SineLevel(std::span<const float> s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return static_cast<float>(std::sqrt(2 * sum / static_cast<double>(s.size())));
}

// The converter keeps the band up to 90 % of the device's Nyquist frequency flat: a DMA card's
// high notes come through at their level, not 3 to 20 dB down.
TEST(AudioMixer, TonesHighInTheDevicesBandKeepTheirLevel) {
  constexpr double kRate = 1e6 / 45;  // a DMA card at TC 211: Nyquist 11 111 Hz
  for (double share : {0.5, 0.8, 0.85, 0.9}) {
    double hz = share * kRate / 2;
    pc::AudioMixer mixer;
    SignalSource source(mixer, kRate, [&](std::uint64_t f) {
      return static_cast<float>(
          0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f) / kRate));
    });
    std::vector<float> out = Record(mixer, 0.4);
    std::span<const float> mid(out.begin() + 2400, out.end() - 2400);
    // 0.05 dB
    EXPECT_NEAR(SineLevel(mid), 0.5f, 0.003f) << hz << " Hz";
  }
}

// A device that changes its rate mid-tone: the frames before the change are converted at the
// old rate, those after at the new one, and not a frame is lost or doubled in between.
TEST(AudioMixer, RateChangeMidToneKeepsTime) {
  // On a frame boundary at both rates and at the output rate.
  static constexpr Nanos kSwitch = 200 * pc::kNanosPerMilli;
  class Switching : public pc::AudioSource {
   public:
    explicit Switching(pc::AudioMixer& m) { c_ = m.addChannel("switching", 1, 22050, this); }
    void renderAudioUpTo(Nanos t) override {
      std::vector<float> buf;
      for (;;) {
        Nanos next = origin_ + static_cast<Nanos>(static_cast<double>(frame_ + 1) * 1e9 / rate_);
        if (next > t) break;
        if (rate_ == 22050 && next > kSwitch) {
          // The last frame at the old rate is done: the rest counts from the switch.
          c_->push(buf);
          buf.clear();
          rate_ = 11025;
          c_->setRate(rate_);
          origin_ = kSwitch;
          frame_ = 0;
          continue;
        }
        double time = static_cast<double>(origin_) / 1e9 + static_cast<double>(frame_) / rate_;
        buf.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * time)));
        ++frame_;
      }
      c_->push(buf);
    }
    pc::AudioChannel* c_;
    double rate_ = 22050;
    Nanos origin_ = 0;
    std::uint64_t frame_ = 0;
  };
  pc::AudioMixer mixer;
  Switching source(mixer);
  std::vector<float> out = Record(mixer, 0.5);
  ASSERT_EQ(out.size(), 24000u);
  // Away from the fades and the switch, the output is the tone at its true time.
  auto expected = [](std::size_t i) {
    return static_cast<float>(
        0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000.0));
  };
  for (std::size_t i = 480; i < 23500; ++i) {
    // Where the old converter ends and the new one begins, within a few hundredths; else
    // within the converter's own error.
    float tolerance = i > 9550 && i < 9650 ? 0.03f : 0.002f;
    ASSERT_NEAR(out[i], expected(i), tolerance) << "frame " << i;
  }
}

// A device already at the output rate goes through untouched.
TEST(AudioMixer, DeviceAtTheOutputRateIsNotConverted) {
  pc::AudioMixer mixer(44100);
  auto ramp = [](std::uint64_t f) {
    return static_cast<float>(static_cast<int>(f % 1000)) / 2000.0f;
  };
  SignalSource source(mixer, 44100, ramp);
  std::vector<float> out = Record(mixer, 0.5);
  ASSERT_EQ(out.size(), 22050u);
  for (std::size_t i = mixer.fadeFrames(); i < out.size() - mixer.fadeFrames(); ++i)
    ASSERT_EQ(out[i], ramp(i)) << "frame " << i;
}

TEST(AudioMixer, OutputRateIsChosenBeforeStart) {
  pc::AudioMixer mixer;
  EXPECT_THROW(mixer.setOutputRate(7999), std::invalid_argument);
  EXPECT_EQ(mixer.outputRate(), 48000);
  ToneSource tone(mixer, 2, 617400.0 / 14, 1000, 0.4f, 0.4f);
  mixer.setOutputRate(22050);
  Capture sink;
  pc::Registration sinkConnection = mixer.addSink(&sink);
  mixer.start(0);
  EXPECT_THROW(mixer.setOutputRate(44100), std::logic_error);
  for (Nanos t = 0; t < 300 * pc::kNanosPerMilli; t += pc::kNanosPerMilli) mixer.renderUpTo(t);
  mixer.finish(300 * pc::kNanosPerMilli);
  std::vector<float> left = audiotest::Channel(sink.data, 2, 0);
  ASSERT_EQ(left.size(), 6615u);
  std::span<const float> mid(left.begin() + 500, left.end() - 500);
  EXPECT_NEAR(audiotest::ZeroCrossingFrequency(mid, 22050), 1000.0, 1000 * 0.005);
}

// A sink that may be written from the mixer's worker thread, as a file is.
class OffThreadCapture : public Capture {
 public:
  bool takesAudioOffThread() const override { return true; }
};

// A stereo device that plays, falls silent long enough for its converter to be left, plays
// again and changes its rate halfway: everything the mixer does differently when nothing is
// heard, or when a rate changes.
class PlayPauseSwitch : public pc::AudioSource {
 public:
  explicit PlayPauseSwitch(pc::AudioMixer& m) { c_ = m.addChannel("stereo", 2, rate_, this); }
  void renderAudioUpTo(Nanos t) override {
    std::vector<float> buf;
    for (;;) {
      Nanos next = origin_ + static_cast<Nanos>(static_cast<double>(frame_ + 1) * 1e9 / rate_);
      if (next > t) break;
      if (rate_ == 30870 && next > 600 * pc::kNanosPerMilli) {
        c_->push(buf);
        buf.clear();
        rate_ = 617400.0 / 14;
        c_->setRate(rate_);
        origin_ = 600 * pc::kNanosPerMilli;
        frame_ = 0;
        continue;
      }
      double time = static_cast<double>(origin_) / 1e9 + static_cast<double>(frame_) / rate_;
      float v = time > 0.2 && time < 0.45
                    ? 0.0f
                    : static_cast<float>(std::sin(2 * std::numbers::pi * 523 * time));
      buf.push_back(0.4f * v);
      buf.push_back(-0.3f * v);
      ++frame_;
    }
    c_->push(buf);
  }

 private:
  pc::AudioChannel* c_;
  double rate_ = 30870;
  Nanos origin_ = 0;
  std::uint64_t frame_ = 0;
};

// Mixing on the worker threads changes when the work is done, never what comes out; a live
// sink (one that must be written from the machine's thread) keeps the mixing on that thread.
TEST(AudioMixer, TheWorkerThreadsMakeTheSameOutput) {
  auto run = [](Capture& sink, int threads, bool& workerRan) {
    pc::AudioMixer mixer;
    mixer.setWorkerThreads(threads);
    PlayPauseSwitch stereo(mixer);
    ToneSource dma(mixer, 1, 1e6 / 211, 440, 0.3f, 0.3f);
    pc::Registration sinkConnection = mixer.addSink(&sink);
    mixer.start(0);
    workerRan = mixer.workerRunning();
    std::uint64_t step = 1;
    Nanos t = 0;
    for (; t < 1'000 * pc::kNanosPerMilli; t += static_cast<Nanos>(step * 97'331)) {
      mixer.renderUpTo(t);
      step = step % 37 + 1;  // uneven steps, from 0.1 ms to 3.6 ms
    }
    mixer.finish(t);
    EXPECT_EQ(mixer.framesWritten() * 2, sink.data.size());
  };
  Capture live;
  bool liveWorker = true;
  run(live, 2, liveWorker);
  EXPECT_FALSE(liveWorker);
  ASSERT_GT(live.data.size(), 48'000u);
  for (int threads : {0, 1, 2}) {
    OffThreadCapture file;
    bool fileWorker = false;
    run(file, threads, fileWorker);
    EXPECT_EQ(fileWorker, threads > 0 && pc::WorkerThread::Available()) << threads << " threads";
    ASSERT_EQ(file.data.size(), live.data.size()) << threads << " threads";
    for (std::size_t i = 0; i < live.data.size(); ++i)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(file.data[i]),
                std::bit_cast<std::uint32_t>(live.data[i]))
          << threads << " threads, sample " << i;
  }
}

}  // namespace
