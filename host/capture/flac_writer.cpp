#include "host/capture/flac_writer.h"

#include <fmt/format.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/sound/audio_mixer.h"

namespace host {

namespace {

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

class FlacWriter final : public SoundFileWriter {
 public:
  FlacWriter(outfile::OutputFile& out, std::string path, int rate) : path_(std::move(path)) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = pc::AudioMixer::kOutputChannels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    output_.fd = out.fd();
    output_.seekable = out.seekable();
    if (output_.seekable) {
      const off_t at = ::lseek(out.fd(), 0, SEEK_CUR);
      output_.position = output_.length = at > 0 ? at : 0;
    }
    SF_VIRTUAL_IO io{FlacLength, FlacSeek, FlacRead, FlacWrite, FlacTell};
    file_ = sf_open_virtual(&io, SFM_WRITE, &info, &output_);
    if (!file_) {
      std::string why = writeError();
      if (why.empty()) why = sf_strerror(nullptr);
      throw RecordError(fmt::format("cannot write '{}': {}", path_, why));
    }
  }
  ~FlacWriter() override {
    if (file_) sf_close(file_);
  }
  FlacWriter(const FlacWriter&) = delete;
  FlacWriter& operator=(const FlacWriter&) = delete;

  std::string write(std::span<std::int16_t> samples) override {
    auto frames = static_cast<sf_count_t>(samples.size() / pc::AudioMixer::kOutputChannels);
    if (sf_writef_short(file_, samples.data(), frames) == frames && writeError().empty()) return {};
    std::string why = writeError();
    return fmt::format("cannot write '{}': {}", path_, why.empty() ? sf_strerror(file_) : why);
  }

  std::string finish() override {
    sf_write_sync(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (std::string why = writeError(); !why.empty())
      return fmt::format("cannot write '{}': {}", path_, why);
    if (closed != 0) return fmt::format("cannot complete '{}'", path_);
    return {};
  }

 private:
  // What a failed write came to: the system's reason, or empty.
  std::string writeError() const {
    return output_.error == 0 ? std::string() : std::strerror(output_.error);
  }

  std::string path_;
  FlacOutput output_;  // before file_: libsndfile writes into it until closed
  SNDFILE* file_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundFileWriter> OpenFlacWriter(outfile::OutputFile& out, const std::string& path,
                                                int rate) {
  return std::make_unique<FlacWriter>(out, path, rate);
}

}  // namespace host
