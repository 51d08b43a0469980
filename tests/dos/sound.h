#pragma once
// Recordings from the two PCs side by side: loudness over time, where notes start, and the
// spectrum of a stretch.
#include <string>
#include <vector>

namespace dostest {

struct Sound {
  int rate = 0;                    // 0: the file could not be read
  std::vector<float> left, right;  // full scale 1.0
  double seconds() const { return rate ? static_cast<double>(left.size()) / rate : 0; }
};

// A 16-bit or float WAV file, mono or stereo.
Sound ReadWav(const std::string& path);

// RMS of both channels in windows of `window` seconds, one value per window.
std::vector<double> Envelope(const Sound& s, double window);
std::vector<double> Envelope(const std::vector<float>& samples, int rate, double window);

// The first and last index whose value exceeds `level`; -1 when none does.
int FirstAbove(const std::vector<double>& values, double level);
int LastAbove(const std::vector<double>& values, double level);

// Frequency of a steady tone between two times, from its rising zero crossings.
double ZeroCrossingHz(const std::vector<float>& samples, int rate, double from, double to);

}  // namespace dostest
