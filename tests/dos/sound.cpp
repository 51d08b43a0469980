/*
 * Turns recordings into figures that can be compared even when loudness and starting moment
 * differ. ReadWav fills a Sound with two equally long channels, and nothing here keeps state
 * between calls. Notes are located through OnsetStrength, whose curve goes to PickPeaks, or to
 * BestLag with a second curve to find the shift between two recordings. Tone is compared by
 * handing two BandSpectrum results to Similarity. Both routes pass through Magnitudes and Fft, so
 * their frame sizes must be powers of two.
 */
#include "dos/sound.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace dostest {

Sound ReadWav(const std::string& path) {
  Sound s;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return s;
  if (info.channels < 1 || info.channels > 2) {
    sf_close(f);
    return s;
  }
  std::vector<float> frames(static_cast<std::size_t>(info.frames) *
                            static_cast<std::size_t>(info.channels));
  sf_count_t got = sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  // The read can deliver fewer frames than the header announces, so the length follows the count
  // returned.
  auto n = static_cast<std::size_t>(got);
  s.left.resize(n);
  s.right.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    s.left[i] = frames[i * static_cast<std::size_t>(info.channels)];
    // With one channel this offset is 0, so a mono file fills both sides alike.
    s.right[i] = frames[i * static_cast<std::size_t>(info.channels) +
                        static_cast<std::size_t>(info.channels - 1)];
  }
  s.rate = info.samplerate;
  return s;
}

std::vector<double> Envelope(const std::vector<float>& samples, int rate, double window) {
  auto step = static_cast<std::size_t>(std::max(1.0, window * rate));
  std::vector<double> env;
  // A remainder shorter than a window is dropped: 1000 samples in windows of 300 give 3 values.
  for (std::size_t i = 0; i + step <= samples.size(); i += step) {
    double sum = 0;
    for (std::size_t j = i; j < i + step; ++j) sum += double{samples[j]} * samples[j];
    env.push_back(std::sqrt(sum / static_cast<double>(step)));
  }
  return env;
}

std::vector<double> Envelope(const Sound& s, double window) {
  auto l = Envelope(s.left, s.rate, window), r = Envelope(s.right, s.rate, window);
  // Averages power, not level: 0.6 and 0 give sqrt(0.18), about 0.42. The left length indexes
  // both, so the channels must be equally long.
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = std::sqrt((l[i] * l[i] + r[i] * r[i]) / 2);
  return l;
}

int FirstAbove(const std::vector<double>& values, double level) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] > level) return static_cast<int>(i);
  return -1;
}

int LastAbove(const std::vector<double>& values, double level) {
  // The test comes before the decrement, so the unsigned index ends at 0 without wrapping, also
  // for an empty vector.
  for (std::size_t i = values.size(); i-- > 0;)
    if (values[i] > level) return static_cast<int>(i);
  return -1;
}

double ZeroCrossingHz(const std::vector<float>& samples, int rate, double from, double to) {
  auto a = static_cast<std::size_t>(std::max(0.0, from * rate));
  auto b = std::min(samples.size(), static_cast<std::size_t>(std::max(0.0, to * rate)));
  // Between the first and the last rising crossing: whole periods only.
  std::size_t first = 0, last = 0;
  int count = 0;
  for (std::size_t i = a + 1; i < b; ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (count++ == 0) first = i;
      last = i;
    }
  if (count < 2) return 0;
  // One period fewer than crossings: 11 crossings spread over 4800 samples at 48000 Hz give 10 *
  // 48000 / 4800 = 100 Hz.
  return (count - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

namespace {

// In place, radix 2; the size is a power of two.
void Fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  // Bit-reversal order first, which the butterflies below rely on. j counts with its carry running
  // downwards: for n = 8 it goes 4, 2, 6, 1 and so on, and i < j swaps each pair once only.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    double angle = -2 * std::numbers::pi / static_cast<double>(len);
    std::complex<double> w(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> u(1);
      for (std::size_t k = 0; k < len / 2; ++k) {
        auto a = x[i + k], b = x[i + k + len / 2] * u;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
        u *= w;
      }
    }
  }
}

// Magnitudes of the Hann-windowed frame of `size` samples (both channels' mean) at `start`.
std::vector<double> Magnitudes(const Sound& s, std::size_t start, std::size_t size) {
  std::vector<std::complex<double>> x(size);
  for (std::size_t i = 0; i < size; ++i) {
    double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                    static_cast<double>(size));
    std::size_t k = start + i;
    // Past the end of the recording the frame is filled with silence.
    double v = k < s.left.size() ? (double{s.left[k]} + s.right[k]) / 2 : 0;
    x[i] = v * w;
  }
  Fft(x);
  // The input is real, so the upper half would only mirror these bins.
  std::vector<double> m(size / 2);
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = std::abs(x[i]);
  return m;
}

}  // namespace

std::vector<double> OnsetStrength(const Sound& s, double hop) {
  constexpr std::size_t kFrame = 1024;
  // At 48000 Hz a hop of 0.005 s is 240 samples, so frames overlap by 784. The product must reach
  // 1, or start would not advance.
  auto step = static_cast<std::size_t>(hop * s.rate);
  std::vector<double> flux;
  std::vector<double> previous;
  for (std::size_t start = 0; start + kFrame <= s.left.size(); start += step) {
    auto m = Magnitudes(s, start, kFrame);
    for (double& v : m) v = std::log1p(1000 * v);
    double rise = 0;
    // Only rises count, so a decaying note adds nothing. The first frame has no predecessor and
    // gets 0, which keeps indices equal to hops.
    if (!previous.empty())
      for (std::size_t i = 0; i < m.size(); ++i) rise += std::max(0.0, m[i] - previous[i]);
    flux.push_back(rise);
    previous = std::move(m);
  }
  return flux;
}

std::vector<int> PickPeaks(const std::vector<double>& strength, double level, int spread) {
  std::vector<int> peaks;
  const int n = static_cast<int>(strength.size());
  for (int i = 0; i < n; ++i) {
    if (strength[static_cast<std::size_t>(i)] <= level) continue;
    bool largest = true;
    // Among equal values the earliest wins: 0, 5, 5, 0 with spread 1 yields only index 1, because
    // index 2 meets an equal before it.
    for (int j = std::max(0, i - spread); j <= std::min(n - 1, i + spread) && largest; ++j)
      largest = strength[static_cast<std::size_t>(j)] < strength[static_cast<std::size_t>(i)] ||
                (strength[static_cast<std::size_t>(j)] == strength[static_cast<std::size_t>(i)] &&
                 j >= i);
    if (largest) peaks.push_back(i);
  }
  return peaks;
}

int BestLag(const std::vector<double>& a, const std::vector<double>& b, int maxLag) {
  int best = 0;
  // Below any score of non-negative curves, so the first shift is always taken; on a tie the
  // smallest d stays.
  double bestScore = -1;
  for (int d = -maxLag; d <= maxLag; ++d) {
    double score = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto j = static_cast<long>(i) + d;
      if (j >= 0 && j < static_cast<long>(b.size())) score += a[i] * b[static_cast<std::size_t>(j)];
    }
    if (score > bestScore) bestScore = score, best = d;
  }
  return best;
}

std::vector<double> BandSpectrum(const Sound& s, double from, double to) {
  constexpr std::size_t kFrame = 4096;
  std::vector<double> bands;
  // One band per semitone step below 12 kHz, 92 in all.
  for (double f = 60; f < 12000; f *= std::pow(2.0, 1.0 / 12)) bands.push_back(0);
  auto first = static_cast<std::size_t>(std::max(0.0, from * s.rate));
  auto last = static_cast<std::size_t>(std::max(0.0, to * s.rate));
  for (std::size_t start = first; start + kFrame <= last; start += kFrame / 2) {
    auto m = Magnitudes(s, start, kFrame);
    for (std::size_t i = 1; i < m.size(); ++i) {
      double hz = static_cast<double>(i) * s.rate / kFrame;
      if (hz < 60 || hz >= 12000) continue;
      // 440 Hz lands in band 34, as log2(440 / 60) * 12 is about 34.5.
      auto band = static_cast<std::size_t>(std::log2(hz / 60) * 12);
      if (band < bands.size()) bands[band] += m[i] * m[i];
    }
  }
  // Power was summed over bins and frames, so values grow with the length of the stretch;
  // Similarity is indifferent to that scale.
  for (double& b : bands) b = std::sqrt(b);
  return bands;
}

double Similarity(const std::vector<double>& a, const std::vector<double>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    ab += a[i] * b[i];
    aa += a[i] * a[i];
    bb += b[i] * b[i];
  }
  // An empty or silent spectrum has no direction and scores 0.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Taken by value because nth_element reorders it. The rank is rounded down without interpolation:
// q = 0.98 of 10 values picks index 8, the second largest.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  auto k = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
  return values[k];
}

}  // namespace dostest
