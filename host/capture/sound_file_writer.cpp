/*
 * Chooses FLAC or WAV for a recording by the last five characters of its path, ignoring case.
 */
#include "host/capture/sound_file_writer.h"

#include <algorithm>
#include <cctype>

#include "host/capture/flac_writer.h"
#include "host/capture/wav_writer.h"

namespace host {

bool IsFlacName(const std::string& path) {
  // A shorter path would make size() - 5 wrap around, and substr would throw.
  if (path.size() < 5) return false;
  std::string ext = path.substr(path.size() - 5);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".flac";
}

std::unique_ptr<SoundFileWriter> OpenSoundFile(outfile::OutputFile& out, const std::string& path,
                                               int rate) {
  if (IsFlacName(path)) return OpenFlacWriter(out, path, rate);
  return std::make_unique<WavWriter>(out, path, rate);
}

}  // namespace host
