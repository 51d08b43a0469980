/*
 * Reads a sound file into interleaved floats through libsndfile and cuts time ranges out of them.
 */
#include "support/sound_file.h"

#include <sndfile.h>

#include <algorithm>

namespace testsupport {

std::span<const float> SoundFile::between(double from, double to) const {
  auto frameAt = [&](double t) {
    // Rounds down to a whole frame before multiplying by the channels, so a range starts on the
    // first channel: 0.5 s of stereo at 44100 is sample 44100.
    return std::min(samples.size(), static_cast<std::size_t>(std::max(t, 0.0) * rate) * channels);
  };
  std::size_t first = frameAt(from), last = frameAt(to);
  if (first >= last) return {};
  return std::span<const float>(samples).subspan(first, last - first);
}

SoundFile ReadSoundFile(const std::filesystem::path& path) {
  SoundFile s;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return s;
  s.opened = true;
  s.format = info.format;
  s.rate = info.samplerate;
  s.channels = info.channels;
  // In blocks until the data ends: a file whose header promises more than it holds gives what
  // it holds.
  constexpr sf_count_t kBlock = 4096;
  std::vector<float> block(static_cast<std::size_t>(kBlock * info.channels));
  // n counts frames, not samples, hence the factor for the channels.
  for (sf_count_t n; (n = sf_readf_float(f, block.data(), kBlock)) > 0;) {
    s.samples.insert(s.samples.end(), block.begin(), block.begin() + n * info.channels);
    s.frames += n;
  }
  sf_close(f);
  return s;
}

}  // namespace testsupport
