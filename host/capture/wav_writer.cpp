/*
 * Writes a WAV stream whose length is unknown at the start. The constructor sends a header with
 * placeholder sizes, write() appends samples and counts their bytes, and finish() patches the
 * sizes in where it can. A header that failed to go out makes both later calls return its error.
 */
#include "host/capture/wav_writer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/sound/audio_mixer.h"

namespace host {

namespace {

constexpr std::uint32_t kUnknownLength = 0xFFFFFFFF;
constexpr int kBytesPerFrame = pc::AudioMixer::kOutputChannels * 2;
constexpr std::uint32_t kHeaderBytes = 44;

// Shifting puts the low byte first on any host: 0x1234 is stored as 34 12.
void Put16(std::uint8_t* at, unsigned v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::array<std::uint8_t, kHeaderBytes> Header(int rate, std::uint32_t riffBytes,
                                              std::uint32_t dataBytes) {
  std::array<std::uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  Put32(&h[4], riffBytes);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  Put32(&h[16], 16);
  Put16(&h[20], 1);  // PCM
  Put16(&h[22], pc::AudioMixer::kOutputChannels);
  Put32(&h[24], static_cast<std::uint32_t>(rate));
  Put32(&h[28], static_cast<std::uint32_t>(rate * kBytesPerFrame));
  Put16(&h[32], kBytesPerFrame);
  Put16(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  Put32(&h[40], dataBytes);
  return h;
}

}  // namespace

WavWriter::WavWriter(outfile::OutputFile& out, std::string path, int rate)
    : out_(out), path_(std::move(path)), rate_(rate) {
  // The sizes are rewritten at the end where the stream can go back (not in append mode,
  // which would put them at the end instead).
  int flags = ::fcntl(out_.fd(), F_GETFL);
  if (out_.seekable() && flags >= 0 && !(flags & O_APPEND))
    headerAt_ = ::lseek(out_.fd(), 0, SEEK_CUR);
  auto header = Header(rate_, kUnknownLength, kUnknownLength);
  if (std::fwrite(header.data(), 1, header.size(), out_.stream()) != header.size())
    error_ = failed();
}

// Reads errno, so call it before another library call can change it.
std::string WavWriter::failed() const {
  return fmt::format("cannot write '{}': {}", path_, std::strerror(errno));
}

// On a big-endian host the swap changes the caller's own buffer.
std::string WavWriter::write(std::span<std::int16_t> samples) {
  if (!error_.empty()) return error_;
  // WAV samples are little-endian, as the samples already are on most hosts.
  if constexpr (std::endian::native == std::endian::big)
    for (std::int16_t& s : samples)
      s = static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(s)));
  std::size_t bytes = samples.size_bytes();
  std::string error;
  if (std::fwrite(samples.data(), 1, bytes, out_.stream()) != bytes) error = failed();
  dataBytes_ += bytes;
  return error;
}

std::string WavWriter::finish() {
  if (!error_.empty()) return error_;
  // The RIFF size leaves out its own first 8 bytes: 1000 data bytes give 1036. If that sum would
  // overflow 32 bits, the placeholders stay and this still succeeds.
  if (headerAt_ < 0 || dataBytes_ > kUnknownLength - (kHeaderBytes - 8)) return {};
  auto data = static_cast<std::uint32_t>(dataBytes_);
  auto header = Header(rate_, data + kHeaderBytes - 8, data);
  // pwrite bypasses the stdio buffer, so flush first: a short recording's placeholder header could
  // still be waiting there and later overwrite the true one.
  if (std::fflush(out_.stream()) != 0 || ::pwrite(out_.fd(), header.data(), header.size(),
                                                  headerAt_) != static_cast<ssize_t>(header.size()))
    return failed();
  return {};
}

}  // namespace host
