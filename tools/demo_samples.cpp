/*
 * Computes the demo's instruments sample by sample and stores them as signed bytes. The pitched
 * ones add up sine waves over whole cycles, so their loops join without a click; the drums are
 * decaying tones and noise without a loop, timed by the playing rate for period 428. The noise
 * starts from the same state for each drum, so every build of a sample gives the same bytes.
 */
#include "tools/demo_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace demo {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

std::uint8_t ToByte(double v) {
  // Full scale is 120, a little inside the signed byte range: 1.0 gives 120, and -1.0 gives -120,
  // stored as 0x88.
  long s = std::lround(std::clamp(v, -1.0, 1.0) * 120.0);
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(s));
}

// A band-limited wave of `cycle` samples: harmonics 1..n with amplitudes from `weight`.
template <typename Weight>
double Harmonics(int i, int cycle, int harmonics, Weight weight) {
  double phase = kTwoPi * i / cycle;
  double v = 0;
  for (int h = 1; h <= harmonics; ++h) v += weight(h) * std::sin(h * phase);
  return v;
}

// Deterministic white noise in -1..1.
class Noise {
 public:
  double next() {
    // The state wraps at 32 bits by design. Its low 8 bits, the least random of such a generator,
    // are dropped; the other 24, divided by 2^23, give 0 to just under 2, shifted down by 1.
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  std::uint32_t state_ = 0x2545F491;
};

modfile::Sample Make(const char* name, std::uint8_t volume) {
  modfile::Sample s;
  s.name = name;
  s.volume = volume;
  return s;
}

}  // namespace

modfile::Sample Bass() {
  constexpr int kCycle = 64;
  constexpr int kLength = kCycle * 48;
  modfile::Sample s = Make("synth bass", 64);
  for (int i = 0; i < kLength; ++i) {
    // The filter closes over the first 32 cycles, then the wave stays as it is (the loop).
    int cycle = std::min(i / kCycle, 32);
    // Integer steps from 14 harmonics in cycle 0 through 9 in cycle 16 to 4 in cycle 32, where the
    // loop starts; a count still changing there would be heard at every repeat.
    int harmonics = 14 - cycle * 10 / 32;
    double v = Harmonics(i, kCycle, harmonics, [](int h) { return 1.0 / h; });
    s.data.push_back(ToByte(v * 0.55));
  }
  s.loopStart = kCycle * 32;
  s.loopLength = kCycle * 16;
  return s;
}

modfile::Sample Lead() {
  constexpr int kCycle = 32;
  constexpr int kLength = kCycle * 64;
  modfile::Sample s = Make("pulse lead", 50);
  for (int i = 0; i < kLength; ++i) {
    // A 30 % pulse, brighter in the attack.
    int harmonics = i < kCycle * 16 ? 10 : 7;
    double v = Harmonics(i, kCycle, harmonics,
                         [](int h) { return std::sin(std::numbers::pi * h * 0.3) / h; });
    // Starts at 0.55 and reaches full level after 116 samples, long before the loop at sample
    // 1024.
    double attack = std::min(1.0, 0.55 + i / (kCycle * 8.0));
    s.data.push_back(ToByte(v * 0.75 * attack));
  }
  s.loopStart = kCycle * 32;
  s.loopLength = kCycle * 32;
  return s;
}

modfile::Sample Chip() {
  constexpr int kCycle = 32;
  modfile::Sample s = Make("chip square", 34);
  for (int i = 0; i < kCycle * 16; ++i) {
    double v = Harmonics(i, kCycle, 7, [](int h) { return h % 2 ? 1.0 / h : 0.0; });
    s.data.push_back(ToByte(v * 0.8));
  }
  s.loopStart = 0;
  s.loopLength = kCycle * 16;
  return s;
}

modfile::Sample Kick() {
  modfile::Sample s = Make("kick", 64);
  double phase = 0;
  for (int i = 0; i < 3000; ++i) {
    double t = i / kRateAt428;
    double f = 45.0 + 120.0 * std::exp(-t / 0.025);
    // The phase is summed up because the pitch falls from 165 towards 45 Hz; computing it as
    // frequency times time would bend the sweep.
    phase += kTwoPi * f / kRateAt428;
    double v = std::sin(phase) * std::exp(-t / 0.16);
    s.data.push_back(ToByte(v * (i < 8 ? 1.0 : 0.98)));
  }
  return s;
}

modfile::Sample Snare() {
  modfile::Sample s = Make("snare", 56);
  Noise noise;
  for (int i = 0; i < 2400; ++i) {
    double t = i / kRateAt428;
    double v = noise.next() * 0.75 * std::exp(-t / 0.07) +
               std::sin(kTwoPi * 185.0 * t) * 0.5 * std::exp(-t / 0.05);
    s.data.push_back(ToByte(v));
  }
  return s;
}

modfile::Sample HiHat() {
  modfile::Sample s = Make("hihat", 40);
  Noise noise;
  double previous = 0;
  for (int i = 0; i < 600; ++i) {
    double t = i / kRateAt428;
    double n = noise.next();
    // Two noise values differ by up to 2, so the half brings the result back into -1..1.
    double v = (n - previous) * 0.5 * std::exp(-t / 0.018);  // a difference: mostly highs
    previous = n;
    s.data.push_back(ToByte(v));
  }
  return s;
}

}  // namespace demo
