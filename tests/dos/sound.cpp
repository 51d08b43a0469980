#include "dos/sound.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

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
  auto n = static_cast<std::size_t>(got);
  s.left.resize(n);
  s.right.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    s.left[i] = frames[i * static_cast<std::size_t>(info.channels)];
    s.right[i] = frames[i * static_cast<std::size_t>(info.channels) +
                        static_cast<std::size_t>(info.channels - 1)];
  }
  s.rate = info.samplerate;
  return s;
}

std::vector<double> Envelope(const std::vector<float>& samples, int rate, double window) {
  auto step = static_cast<std::size_t>(std::max(1.0, window * rate));
  std::vector<double> env;
  for (std::size_t i = 0; i + step <= samples.size(); i += step) {
    double sum = 0;
    for (std::size_t j = i; j < i + step; ++j) sum += double{samples[j]} * samples[j];
    env.push_back(std::sqrt(sum / static_cast<double>(step)));
  }
  return env;
}

std::vector<double> Envelope(const Sound& s, double window) {
  auto l = Envelope(s.left, s.rate, window), r = Envelope(s.right, s.rate, window);
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = std::sqrt((l[i] * l[i] + r[i] * r[i]) / 2);
  return l;
}

int FirstAbove(const std::vector<double>& values, double level) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] > level) return static_cast<int>(i);
  return -1;
}

int LastAbove(const std::vector<double>& values, double level) {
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
  return (count - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

}  // namespace dostest
