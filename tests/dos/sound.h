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

// Where sound starts anew: the spectral flux (the rise of the log-magnitude spectrum from one
// frame of 1024 samples to the next, summed over the bins), one value every `hop` seconds.
std::vector<double> OnsetStrength(const Sound& s, double hop);

// The peaks of `strength` above `level` that are the largest within `spread` steps either
// side, as step indices.
std::vector<int> PickPeaks(const std::vector<double>& strength, double level, int spread);

// The shift d (in steps, |d| <= maxLag) for which a[i] best matches b[i + d].
int BestLag(const std::vector<double>& a, const std::vector<double>& b, int maxLag);

// The magnitude spectrum between two times, averaged over frames of 4096 samples and summed
// into bands of a semitone (a twelfth of an octave) from 60 Hz to 12 kHz.
std::vector<double> BandSpectrum(const Sound& s, double from, double to);

// The cosine of the angle between two spectra (1: the same shape, whatever the loudness).
double Similarity(const std::vector<double>& a, const std::vector<double>& b);

// The value at quantile q (0 to 1) of `values`.
double Quantile(std::vector<double> values, double q);

}  // namespace dostest
