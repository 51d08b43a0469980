#include "host/audio_recorder.h"

#include <fcntl.h>
#include <fmt/format.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <unistd.h>
#ifndef TOOLKIT_NO_FLAC
#include <sndfile.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace host {

namespace {

constexpr std::uint32_t kUnknownLength = 0xFFFFFFFF;
constexpr int kBytesPerFrame = pc::AudioMixer::kOutputChannels * 2;

// Low byte first, as WAV requires, whatever the host's byte order.
void Put16(std::uint8_t* at, unsigned v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The canonical 44-byte header of 16-bit PCM.
std::array<std::uint8_t, 44> WavHeader(int rate, std::uint32_t riffBytes, std::uint32_t dataBytes) {
  std::array<std::uint8_t, 44> h{};
  std::memcpy(&h[0], "RIFF", 4);
  // The RIFF size leaves out the 8 bytes of the tag and the size field itself.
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

// Our own rounding and clipping, so that the bytes depend on nothing but the samples: to
// nearest, halves to even. Adding and taking away 1.5 * 2^23 leaves a float of magnitude below
// 2^22 rounded that way, whatever rounding the processor was set to; a NaN comes out as -1.
constexpr float kRound = 12582912.0f;

void ToPcmOneByOne(const float* in, std::int16_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    float c = in[i] > -1.0f ? in[i] : -1.0f;
    c = c < 1.0f ? c : 1.0f;
    float v = c * 32767.0f;
    out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>((v + kRound) - kRound));
  }
}

#ifdef __SSE2__
// Eight at a time; the same arithmetic (the processor's maximum and minimum give -1 for a NaN
// as the selects above do, and the values are whole and within 16 bits when they are packed).
void ToPcm(const float* in, std::int16_t* out, std::size_t n) {
  const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(32767.0f), round = _mm_set1_ps(kRound);
  auto convert = [&](const float* at) {
    __m128 v = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(at), low), high), scale);
    return _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(v, round), round));
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packs_epi32(convert(in + i), convert(in + i + 4)));
  ToPcmOneByOne(in + i, out + i, n - i);
}
#else
void ToPcm(const float* in, std::int16_t* out, std::size_t n) {
  ToPcmOneByOne(in, out, n);
}
#endif

}  // namespace

// Where libsndfile's FLAC writer puts its bytes: the output's descriptor, written here so that
// a failed write keeps the system's reason (libsndfile would give its own words, such as a
// failed initialisation for a full disk). A stream that cannot seek takes no rewrite of bytes
// already sent (the finished STREAMINFO): what comes after a seek elsewhere is dropped, as the
// format allows, and its length stays "unknown".
struct FlacOutput {
  int fd = -1;
  bool seekable = false;
  std::int64_t position = 0;
  std::int64_t length = 0;
  bool detached = false;  // after a seek a stream could not make
  int error = 0;          // the first failed write's errno
};

#ifndef TOOLKIT_NO_FLAC
namespace {

FlacOutput& Output(void* user) {
  return *static_cast<FlacOutput*>(user);
}

sf_count_t FlacLength(void* user) {
  return Output(user).length;
}

sf_count_t FlacSeek(sf_count_t offset, int whence, void* user) {
  FlacOutput& o = Output(user);
  const sf_count_t base = whence == SEEK_CUR ? o.position : whence == SEEK_END ? o.length : 0;
  const sf_count_t target = base + offset;
  if (o.seekable) {
    if (::lseek(o.fd, static_cast<off_t>(target), SEEK_SET) < 0) return -1;
    o.position = target;
    o.detached = false;
    return target;
  }
  o.detached = target != o.length;
  if (!o.detached) o.position = target;
  return o.detached ? -1 : target;
}

sf_count_t FlacRead(void*, sf_count_t, void*) {
  return 0;
}

sf_count_t FlacWrite(const void* data, sf_count_t count, void* user) {
  FlacOutput& o = Output(user);
  if (o.detached) return count;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  sf_count_t done = 0;
  while (done < count && o.error == 0) {
    const ssize_t n = ::write(o.fd, bytes + done, static_cast<std::size_t>(count - done));
    if (n > 0) {
      done += n;
    } else if (n == 0 || errno != EINTR) {
      o.error = n == 0 ? EIO : errno;
    }
  }
  o.position += done;
  o.length = std::max(o.length, o.position);
  return done;
}

sf_count_t FlacTell(void* user) {
  return Output(user).position;
}

}  // namespace
#endif

bool AudioRecorder::IsFlacName(const std::string& path) {
  // Five is the length of ".flac"; a shorter name cannot match, and substr would throw on the
  // wrapped start position. Case is ignored, so "A.FLAC" counts.
  if (path.size() < 5) return false;
  std::string ext = path.substr(path.size() - 5);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".flac";
}

AudioRecorder::AudioRecorder(std::string path, int rate)
    : path_(std::move(path)), rate_(rate), pcm_(takeSpare()) {
  try {
    out_ = std::make_unique<outfile::OutputFile>(path_);
  } catch (const outfile::Error& e) {
    throw RecordError(fmt::format("cannot create '{}': {}", path_, e.reason()));
  }
  if (IsFlacName(path_)) {
#ifdef TOOLKIT_NO_FLAC
    discard();
    throw RecordError(fmt::format("cannot write '{}': this build records WAV only", path_));
#else
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = pc::AudioMixer::kOutputChannels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    flacOutput_ = std::make_unique<FlacOutput>();
    flacOutput_->fd = out_->fd();
    flacOutput_->seekable = out_->seekable();
    if (flacOutput_->seekable) {
      const off_t at = ::lseek(out_->fd(), 0, SEEK_CUR);
      flacOutput_->position = flacOutput_->length = at > 0 ? at : 0;
    }
    SF_VIRTUAL_IO io{FlacLength, FlacSeek, FlacRead, FlacWrite, FlacTell};
    flac_ = sf_open_virtual(&io, SFM_WRITE, &info, flacOutput_.get());
    if (!flac_) {
      std::string why = flacWriteError();
      if (why.empty()) why = sf_strerror(nullptr);
      discard();
      throw RecordError(fmt::format("cannot write '{}': {}", path_, why));
    }
    startWriter();
    return;
#endif
  }
  // The sizes are rewritten at the end where the stream can go back (not in append mode,
  // which would put them at the end instead).
  int flags = ::fcntl(out_->fd(), F_GETFL);
  if (out_->seekable() && flags >= 0 && !(flags & O_APPEND))
    wavHeaderAt_ = ::lseek(out_->fd(), 0, SEEK_CUR);
  writeWavHeader(kUnknownLength, kUnknownLength);
  startWriter();
}

// The disk's pace is not the machine's: the writes go on a thread of their own where there can
// be one, so that neither the mixer nor the machine waits for them.
void AudioRecorder::startWriter() {
  if (pc::WorkerThread::Available()) writer_ = std::make_unique<pc::WorkerThread>("recorder", 4);
}

// What the writer still has is written; its first error, if any, becomes the recording's.
void AudioRecorder::stopWriter() {
  if (!writer_) return;
  try {
    writer_->drain();
  } catch (const RecordError& e) {
    if (error_.empty()) error_ = e.what();
  }
  writer_.reset();
}

AudioRecorder::~AudioRecorder() {
  if (!committed_) discard();
}

void AudioRecorder::discard() {
  writer_.reset();
#ifndef TOOLKIT_NO_FLAC
  if (flac_) sf_close(flac_);
#endif
  flac_ = nullptr;
  out_.reset();
}

void AudioRecorder::writeWavHeader(std::uint32_t riffBytes, std::uint32_t dataBytes) {
  auto header = WavHeader(rate_, riffBytes, dataBytes);
  if (std::fwrite(header.data(), 1, header.size(), out_->stream()) != header.size())
    error_ = fmt::format("cannot write '{}': {}", path_, std::strerror(errno));
}

void AudioRecorder::rewriteWavHeader() {
  // The limit keeps data + 36 within 32 bits; a longer recording keeps the unknown-length sizes.
  // With 1000 data bytes the RIFF size becomes 1036.
  if (wavHeaderAt_ < 0 || wavDataBytes_ > kUnknownLength - (44 - 8)) return;
  auto data = static_cast<std::uint32_t>(wavDataBytes_);
  auto header = WavHeader(rate_, data + 44 - 8, data);
  // The flush comes first, or the placeholder header and samples still in the stdio buffer could
  // land on top of the true sizes later. pwrite leaves the file position alone.
  if (std::fflush(out_->stream()) != 0 ||
      ::pwrite(out_->fd(), header.data(), header.size(), wavHeaderAt_) !=
          static_cast<ssize_t>(header.size()))
    error_ = fmt::format("cannot write '{}': {}", path_, std::strerror(errno));
}

void AudioRecorder::writeAudio(std::span<const float> interleavedStereo) {
  if (!out_ || !error_.empty() || failed_) return;
  const float* in = interleavedStereo.data();
  std::size_t left = interleavedStereo.size();
  while (left > 0) {
    // The mixer hands over a few milliseconds at a time: written in bigger pieces, from one
    // buffer that is never given back (a fresh one each time costs the kernel its pages).
    std::size_t n = std::min(left, kFlushSamples - pcmUsed_);
    ToPcm(in, pcm_->data() + pcmUsed_, n);
    pcmUsed_ += n;
    in += n;
    left -= n;
    if (pcmUsed_ == kFlushSamples) flush();
    if (!error_.empty()) return;
  }
}

// Hands the filled buffer to the writer (or writes it here when there is none) and goes on
// with a spare one.
void AudioRecorder::flush() {
  if (pcmUsed_ == 0 || !error_.empty()) return;
  std::size_t samples = pcmUsed_;
  pcmUsed_ = 0;
  if (!writer_) {
    error_ = write(*pcm_, samples);
    return;
  }
  std::vector<std::int16_t>* buffer = pcm_;
  writer_->post([this, buffer, samples] {
    std::string error = write(*buffer, samples);
    buffers_.giveBack(buffer);
    if (!error.empty()) {
      failed_ = true;  // nothing more is converted for it
      throw RecordError(error);
    }
  });
  pcm_ = takeSpare();
}

std::vector<std::int16_t>* AudioRecorder::takeSpare() {
  return buffers_.take([] { return std::vector<std::int16_t>(kFlushSamples); });
}

// Writes the first `samples` of `pcm`; returns what went wrong, or nothing.
std::string AudioRecorder::write(std::vector<std::int16_t>& pcm, std::size_t samples) {
  std::string error;
#ifndef TOOLKIT_NO_FLAC
  if (flac_) {
    sf_count_t frames = static_cast<sf_count_t>(samples / pc::AudioMixer::kOutputChannels);
    if (sf_writef_short(flac_, pcm.data(), frames) != frames || !flacWriteError().empty()) {
      std::string why = flacWriteError();
      error = fmt::format("cannot write '{}': {}", path_, why.empty() ? sf_strerror(flac_) : why);
    }
    startWriteBack(samples * sizeof(std::int16_t));
    return error;
  }
#endif
  // WAV samples are little-endian, as the samples already are on most hosts.
  if constexpr (std::endian::native == std::endian::big)
    for (std::size_t i = 0; i < samples; ++i)
      pcm[i] = static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(pcm[i])));
  std::size_t bytes = samples * sizeof(std::int16_t);
  if (std::fwrite(pcm.data(), 1, bytes, out_->stream()) != bytes)
    error = fmt::format("cannot write '{}': {}", path_, std::strerror(errno));
  wavDataBytes_ += bytes;
  startWriteBack(bytes);
  return error;
}

std::string AudioRecorder::flacWriteError() const {
  if (!flacOutput_ || flacOutput_->error == 0) return {};
  return std::strerror(flacOutput_->error);
}

// A recording is long: its pages go to the disk while it is made, not all at its commit.
void AudioRecorder::startWriteBack(std::uint64_t bytes) {
  pcmBytes_ += bytes;
  if (pcmBytes_ % kWriteBackBytes < bytes) out_->startWriteBack();
}

void AudioRecorder::commit() {
  if (committed_) return;
  if (!out_) throw RecordError(fmt::format("'{}' was not written", path_));
  flush();
  stopWriter();
  bool wav = !flac_;
#ifndef TOOLKIT_NO_FLAC
  if (error_.empty() && flac_) {
    sf_write_sync(flac_);
    const int closed = sf_close(flac_);
    flac_ = nullptr;
    if (std::string why = flacWriteError(); !why.empty()) {
      error_ = fmt::format("cannot write '{}': {}", path_, why);
    } else if (closed != 0) {
      error_ = fmt::format("cannot complete '{}'", path_);
    }
  }
#endif
  if (error_.empty() && wav) rewriteWavHeader();
  if (error_.empty()) {
    try {
      out_->commit();
    } catch (const outfile::Error& e) {
      error_ = fmt::format("cannot write '{}': {}", path_, e.reason());
    }
  }
  if (!error_.empty()) {
    discard();
    throw RecordError(error_);
  }
  committed_ = true;
}

}  // namespace host
