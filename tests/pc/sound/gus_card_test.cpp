// The wavetable card through its ports: memory, voices, rates, volume ramps, pan.
#include "pc/sound/gus_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <span>
#include <vector>

#include "pc/machine.h"
#include "tests/pc/sound/sound_capture.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/gus_ports.h"

namespace {

using pc::Nanos;

using Gus = testsupport::GusPorts;

// One cycle of a sine in `length` signed bytes at address a.
void UploadSine(Gus& g, std::uint32_t a, int length) {
  for (int i = 0; i < length; ++i) {
    double v = 100 * std::sin(2 * std::numbers::pi * i / length);
    g.poke(a + static_cast<std::uint32_t>(i),
           static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(v))));
  }
}

TEST(GusCard, MemoryPeekAndPokeOverTheWholeMegabyte) {
  pc::Machine m;
  Gus g{m};
  // What a detection routine does: two bytes 256 apart, the first read back.
  g.poke(0, 0xAA);
  g.poke(0x100, 0x55);
  EXPECT_EQ(g.peek(0), 0xAA);
  for (std::uint32_t a : {0x00001u, 0x0FFFFu, 0x10000u, 0x7ABCDu, 0xFFFFFu}) {
    g.poke(a, static_cast<std::uint8_t>(a * 7));
    EXPECT_EQ(g.peek(a), static_cast<std::uint8_t>(a * 7)) << std::hex << a;
  }
  EXPECT_EQ(m.wavetableCard()->memory()[0x7ABCD], static_cast<std::uint8_t>(0x7ABCD * 7));
  Gus none{m, 0x250};
  EXPECT_EQ(none.peek(0), 0xFF) << "no card answers elsewhere";
}

TEST(GusCard, ActiveVoicesSetTheRateAndALoopPlaysAtItsFrequency) {
  struct Case {
    int voices;
    std::uint16_t fc;
  };
  for (Case c : {Case{14, 1024}, Case{20, 1536}, Case{32, 700}, Case{20, 255 * 4}}) {
    pc::Machine m;
    Gus g{m};
    g.init(c.voices);
    EXPECT_EQ(g.readByte(0x8E) & 0x1F, c.voices - 1);
    EXPECT_DOUBLE_EQ(m.wavetableCard()->frameRate(), 617400.0 / c.voices);
    UploadSine(g, 0x20000, 64);
    g.play(3, 0x20000, 0x20000 + 64, c.fc, true);
    std::uint64_t before = m.wavetableCard()->framesRendered();
    std::vector<float> out = audiotest::Capture(m, pc::kNanosPerSecond / 2);
    m.wavetableCard()->renderUpTo(m.now());
    EXPECT_NEAR(static_cast<double>(m.wavetableCard()->framesRendered() - before),
                617400.0 / c.voices / 2, 1.0);
    std::vector<float> left = audiotest::Channel(out, 2, 0);
    std::span<const float> steady(left.begin() + 1000, left.end() - 1000);
    double expected = (c.fc >> 1) / 512.0 * (617400.0 / c.voices) / 64;
    EXPECT_NEAR(audiotest::ZeroCrossingFrequency(steady, 48000), expected, expected * 0.005)
        << c.voices << " voices, fc " << c.fc;
  }
}

TEST(GusCard, VolumeRampMovesInBoundedStepsAndStopsAtItsEnd) {
  pc::Machine m;
  Gus g{m};
  g.init(14);
  pc::GusCard& card = *m.wavetableCard();
  g.voice(0);
  g.wordReg(0x09, 0x0400);  // 12-bit 040h
  g.byteReg(0x06, 0x3F);    // 63 every frame
  g.byteReg(0x07, 0x04);
  g.byteReg(0x08, 0xF0);
  g.byteReg(0x0D, 0x00);  // up
  Nanos t0 = m.now();
  Nanos frame = pc::kNanosPerSecond * 14 / 617400 + 1;
  int last = card.voice(0).volume;
  EXPECT_EQ(last, 0x040);
  for (int i = 1; i < 80; ++i) {
    m.advanceTo(t0 + i * frame);
    card.renderUpTo(m.now());
    int v = card.voice(0).volume;
    EXPECT_GE(v, last) << "frame " << i;
    EXPECT_LE(v - last, 63) << "frame " << i;
    last = v;
  }
  EXPECT_EQ(last, 0xF00) << "the ramp ends exactly at its limit";
  EXPECT_TRUE(g.readByte(0x8D) & 1) << "and stops";
  EXPECT_EQ(g.readWord(0x89), 0xF000);

  // Down, slowly: step 2 every 8 frames.
  g.byteReg(0x06, 0x42);
  g.byteReg(0x0D, 0x40);
  t0 = m.now();
  card.renderUpTo(t0);
  int start = card.voice(0).volume;
  m.advanceTo(t0 + 800 * frame);
  card.renderUpTo(m.now());
  EXPECT_EQ(start - card.voice(0).volume, 2 * 100);
  EXPECT_FALSE(card.voice(0).volumeControl & 1) << "still on its way to 040h";
}

TEST(GusCard, VoiceStopsAtItsEndOrLoopsWithTheOvershoot) {
  pc::Machine m;
  Gus g{m};
  g.init(14);
  Nanos frame = pc::kNanosPerSecond * 14 / 617400 + 1;
  // Three samples a frame over [1000, 1020): after 7 frames 1021 is past the end.
  g.play(1, 1000, 1020, 3 * 1024, false);
  Nanos t0 = m.now();
  m.advanceTo(t0 + 7 * frame);
  g.voice(1);
  EXPECT_TRUE(g.readByte(0x80) & 1) << "stopped at the end";
  EXPECT_EQ(g.position(), 1020u);

  g.play(2, 1000, 1020, 3 * 1024, true);
  t0 = m.now();
  m.wavetableCard()->renderUpTo(t0);
  std::uint32_t p0 = m.wavetableCard()->voice(2).position >> 9;
  m.advanceTo(t0 + 9 * frame);
  m.wavetableCard()->renderUpTo(m.now());
  // From p0, 27 samples on, wrapped into the 20-sample loop.
  std::uint32_t expected = 1000 + (p0 - 1000 + 27) % 20;
  EXPECT_EQ(m.wavetableCard()->voice(2).position >> 9, expected);
  EXPECT_FALSE(m.wavetableCard()->voice(2).control & 1) << "a looping voice keeps running";
}

// The voice itself, before the card's output coupling, which would take the held level away.
TEST(GusCard, InterpolatesBetweenSamples) {
  std::vector<std::uint8_t> memory(pc::kGusMemorySize, 0);
  memory[501] = 64;
  pc::GusVoice v;
  v.position = 500 << 9 | 128;  // a quarter of the way to 501
  v.volume = 4095;
  std::vector<float> left(4, 0.0f), right(4, 0.0f);
  pc::RenderGusVoice(v, memory.data(), left, right, true);
  // 64/128 * 1/4 at full volume, split by the centre pan.
  float pans = static_cast<float>(std::cos(7 / 15.0 * std::numbers::pi / 2) +
                                  std::sin(7 / 15.0 * std::numbers::pi / 2));
  EXPECT_NEAR(left[3] + right[3], 0.125f * pans, 0.002f);
}

// A stopped voice keeps sounding its last sample; the AC-coupled output lets that steady level
// die away instead of carrying it as an offset.
TEST(GusCard, OutputCouplingTakesAwayAHeldLevel) {
  pc::Machine m;
  Gus g{m};
  g.init(14);
  for (std::uint32_t a = 0; a < 32; ++a) g.poke(a, 0x60);
  g.play(0, 0, 16, 1024, false, 0xFFF0);  // plays 16 bytes, then holds the one at its end
  std::vector<float> left = audiotest::Channel(audiotest::Capture(m, pc::kNanosPerSecond), 2, 0);
  ASSERT_GT(left.size(), 48000u - 10);
  EXPECT_GT(audiotest::Peak(std::span(left).first(480)), 0.3f) << "it sounds at first";
  std::span<const float> rest = std::span(left).subspan(24000);
  double mean = std::accumulate(rest.begin(), rest.end(), 0.0) / static_cast<double>(rest.size());
  EXPECT_LT(20 * std::log10(std::fabs(mean) + 1e-12), -60.0) << mean;
}

// The coupling's corner lies far enough below the music: a 100 Hz tone keeps its level, measured
// against a 1 kHz one that the high-pass leaves alone.
TEST(GusCard, OutputCouplingKeepsA100HzToneLevel) {
  auto level = [](int cycles) {
    pc::Machine m;
    Gus g{m};
    g.init(14);  // 44100 frames a second: a 441-byte loop at one byte a frame is 100 Hz
    double sum = 0;
    for (int i = 0; i < 441; ++i) {
      auto v = static_cast<std::int8_t>(
          std::lround(100 * std::sin(2 * std::numbers::pi * cycles * i / 441)));
      g.poke(0x1000 + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(v));
      sum += v * v;
    }
    g.play(0, 0x1000, 0x1000 + 441, 1024, true, 0xF000);
    std::vector<float> left = audiotest::Channel(audiotest::Capture(m, pc::kNanosPerSecond), 2, 0);
    std::span<const float> steady = std::span(left).subspan(24000, 19200);  // whole cycles
    return audiotest::Rms(steady) / std::sqrt(sum / 441);
  };
  double change = 20 * std::log10(level(1) / level(10));
  EXPECT_LT(std::fabs(change), 0.1) << change << " dB";
}

TEST(GusCard, PanPlacesTheVoice) {
  struct Case {
    std::uint8_t pan;
    bool left, right;
  };
  for (Case c : {Case{0, true, false}, Case{15, false, true}, Case{7, true, true}}) {
    pc::Machine m;
    Gus g{m};
    g.init(14);
    UploadSine(g, 0, 100);
    g.play(0, 0, 100, 2048, true, 0xE000, c.pan);
    std::vector<float> out = audiotest::Capture(m, 100 * pc::kNanosPerMilli);
    double l = audiotest::Rms(audiotest::Channel(out, 2, 0));
    double r = audiotest::Rms(audiotest::Channel(out, 2, 1));
    EXPECT_EQ(l > 0.01, c.left) << int{c.pan} << ": " << l;
    EXPECT_EQ(r > 0.01, c.right) << int{c.pan} << ": " << r;
    if (c.left && c.right) {
      EXPECT_NEAR(l / r, 1.0, 0.2);
    }
  }
}

TEST(GusCard, VolumeIsLogarithmic) {
  EXPECT_EQ(pc::GusAmplitude(0), 0.0f);
  EXPECT_FLOAT_EQ(pc::GusAmplitude(4095), 1.0f);
  EXPECT_FLOAT_EQ(pc::GusAmplitude(4095 - 256), 0.5f) << "256 steps are 6 dB";
}

TEST(GusCard, ResetOrLineOutOffSilencesWithoutAJump) {
  pc::Machine m;
  Gus g{m};
  g.init(14);
  for (std::uint32_t a = 0; a < 16; ++a) g.poke(a, 0x60);  // a loud constant
  g.play(0, 0, 16, 1024, true, 0xFFF0);
  audiotest::CaptureSink sink;
  pc::Registration sinkConnection = m.audio().addSink(&sink);
  m.audio().start(m.now());
  m.advance(20 * pc::kNanosPerMilli);
  m.out(0x240, 3);  // line out off
  m.advance(20 * pc::kNanosPerMilli);
  m.audio().finish(m.now());
  std::vector<float> left = audiotest::Channel(sink.data, 2, 0);
  ASSERT_GT(left.size(), 1900u);
  EXPECT_GT(left[900], 0.3f);
  EXPECT_NEAR(left[1900], 0.0f, 1e-4f) << "silent once the fade is over";
  float maxStep = 0;
  for (std::size_t i = 1; i < left.size(); ++i)
    maxStep = std::max(maxStep, std::fabs(left[i] - left[i - 1]));
  EXPECT_LT(maxStep, 0.01f);
}

}  // namespace
