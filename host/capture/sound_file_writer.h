#pragma once
// The file a sound recording goes into, stereo 16-bit, in the format its name asks for: FLAC
// for a name ending in .flac, WAV for any other (wav_writer.h, flac_writer.h). A writer puts
// its bytes into an outfile::OutputFile that its owner commits once finish() has succeeded.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "outfile/output_file.h"

namespace host {

struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SoundFileWriter {
 public:
  virtual ~SoundFileWriter() = default;
  // Appends interleaved stereo samples (which may be changed in place, e.g. to the file's byte
  // order). What went wrong, naming the file, or empty. Called on one thread at a time.
  virtual std::string write(std::span<std::int16_t> samples) = 0;
  // Completes the stream: its header, its last block. What went wrong, or empty.
  virtual std::string finish() = 0;
};

bool IsFlacName(const std::string& path);

// The writer for `path`'s format on `out` (which it must not outlive); throws RecordError
// naming the file and the problem.
std::unique_ptr<SoundFileWriter> OpenSoundFile(outfile::OutputFile& out, const std::string& path,
                                               int rate);

}  // namespace host
