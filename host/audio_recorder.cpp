#include "host/audio_recorder.h"

#include <fmt/format.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {

namespace {

std::string TempNameFor(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + ".XXXXXX";
}

}  // namespace

bool AudioRecorder::IsFlacName(const std::string& path) {
  if (path.size() < 5) return false;
  std::string ext = path.substr(path.size() - 5);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".flac";
}

AudioRecorder::AudioRecorder(std::string path, int rate) : path_(std::move(path)) {
  if (path_.empty() || path_.back() == '/')
    throw RecordError(fmt::format("'{}' is not a file name", path_));
  std::string tmpl = TempNameFor(path_);
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw RecordError(fmt::format("cannot create '{}': {}", path_, std::strerror(errno)));
  temp_ = name.data();
  // mkstemp makes the file private; the recording gets the usual permissions.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);

  SF_INFO info{};
  info.samplerate = rate;
  info.channels = pc::AudioMixer::kOutputChannels;
  info.format = (IsFlacName(path_) ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file_) {
    std::string why = sf_strerror(nullptr);
    close(fd);
    discard();
    throw RecordError(fmt::format("cannot write '{}': {}", path_, why));
  }
}

AudioRecorder::~AudioRecorder() {
  if (!committed_) discard();
}

void AudioRecorder::discard() {
  if (file_) sf_close(file_);
  file_ = nullptr;
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

void AudioRecorder::writeAudio(std::span<const float> interleavedStereo) {
  if (!file_ || !error_.empty()) return;
  // Our own rounding and clipping, so that the bytes depend on nothing but the samples.
  for (float sample : interleavedStereo) {
    float v = std::clamp(sample, -1.0f, 1.0f);
    pcm_.push_back(static_cast<short>(std::lrint(v * 32767.0f)));
  }
  // The mixer hands over a few milliseconds at a time: write in bigger pieces.
  if (pcm_.size() >= kFlushSamples) flush();
}

void AudioRecorder::flush() {
  if (pcm_.empty() || !error_.empty()) return;
  sf_count_t frames = static_cast<sf_count_t>(pcm_.size() / pc::AudioMixer::kOutputChannels);
  if (sf_writef_short(file_, pcm_.data(), frames) != frames)
    error_ = fmt::format("cannot write '{}': {}", path_, sf_strerror(file_));
  pcm_.clear();
}

void AudioRecorder::commit() {
  if (committed_) return;
  if (!file_) throw RecordError(fmt::format("'{}' was not written", path_));
  flush();
  if (error_.empty()) {
    sf_write_sync(file_);
    if (sf_close(file_) != 0) error_ = fmt::format("cannot complete '{}'", path_);
    file_ = nullptr;
  }
  if (error_.empty() && std::rename(temp_.c_str(), path_.c_str()) != 0)
    error_ = fmt::format("cannot rename the recording to '{}': {}", path_, std::strerror(errno));
  if (!error_.empty()) {
    discard();
    throw RecordError(error_);
  }
  committed_ = true;
  temp_.clear();
}

}  // namespace host
