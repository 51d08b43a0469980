#pragma once
// WAV of our own: the canonical 44-byte header of 16-bit PCM, then the samples. A stream that
// cannot seek back (a pipe) keeps 0xFFFFFFFF, "length unknown", as its RIFF and data sizes;
// anywhere else the header gets the true sizes at the end.
#include <cstdint>
#include <string>

#include "host/capture/sound_file_writer.h"

namespace host {

class WavWriter final : public SoundFileWriter {
 public:
  WavWriter(outfile::OutputFile& out, std::string path, int rate);

  std::string write(std::span<std::int16_t> samples) override;
  std::string finish() override;

 private:
  std::string failed() const;

  outfile::OutputFile& out_;
  std::string path_;
  int rate_;
  long long headerAt_ = -1;  // where the header can be rewritten, -1: nowhere
  std::uint64_t dataBytes_ = 0;
  std::string error_;  // the header's, until a write reports it
};

}  // namespace host
