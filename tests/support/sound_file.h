#pragma once
// A sound file (WAV, FLAC, whatever libsndfile reads) read whole, for the tests that check
// recordings.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace testsupport {

struct SoundFile {
  bool opened = false;  // false: missing or not a sound file; nothing else is set
  int format = 0;       // libsndfile's SF_FORMAT_* bits
  int rate = 0;         // frames per second
  int channels = 0;
  std::int64_t frames = 0;     // as many as could be read, whatever the header says
  std::vector<float> samples;  // interleaved; 16-bit PCM as value / 32768, exactly

  double seconds() const { return rate > 0 ? static_cast<double>(frames) / rate : 0; }
  // The samples of the frames in [from, to) seconds (cut to what there is).
  std::span<const float> between(double from, double to) const;
};

SoundFile ReadSoundFile(const std::filesystem::path& path);

}  // namespace testsupport
