#pragma once
// --record-audio: the machine's sound into a file, stereo 16-bit, WAV or (for a name
// ending in .flac) FLAC. The file is written under a temporary name next to the target and
// renamed into place only when complete, so a failed run leaves no half-written file.
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/audio_mixer.h"

typedef struct sf_private_tag SNDFILE;

namespace host {

struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AudioRecorder : public pc::AudioSink {
 public:
  // Creates the temporary file; throws RecordError naming the file and the problem.
  explicit AudioRecorder(std::string path, int rate = pc::AudioMixer::kDefaultOutputRate);
  // Without a successful commit the temporary file is removed.
  ~AudioRecorder() override;
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  void writeAudio(std::span<const float> interleavedStereo) override;
  // Completes the file and renames it into place; throws RecordError on any failure so far.
  void commit();

  static bool IsFlacName(const std::string& path);

 private:
  void discard();
  void flush();

  static constexpr std::size_t kFlushSamples = 1 << 16;

  std::string path_;
  std::string temp_;
  SNDFILE* file_ = nullptr;
  std::vector<short> pcm_;  // converted, not yet written
  std::string error_;       // the first write error, reported by commit()
  bool committed_ = false;
};

}  // namespace host
