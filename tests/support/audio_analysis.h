#pragma once
// Small measurements on rendered sound, shared by the tests of the devices, the mixer and
// the recordings.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace audiotest {

// Every `stride`-th sample starting at `offset`: one channel of interleaved audio.
inline std::vector<float> Channel(std::span<const float> interleaved, std::size_t stride,
                                  std::size_t offset) {
  std::vector<float> out;
  for (std::size_t i = offset; i < interleaved.size(); i += stride) out.push_back(interleaved[i]);
  return out;
}

// Frequency from the rising zero crossings (interpolated between samples), in cycles per
// second at `rate` samples per second; 0 when there are fewer than two crossings.
inline double ZeroCrossingFrequency(std::span<const float> s, double rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / (last - first);
}

inline float Peak(std::span<const float> s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

inline double Rms(std::span<const float> s) {
  double sum = 0;
  for (float v : s) sum += double{v} * v;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

}  // namespace audiotest
