#pragma once
// --record-audio: the machine's sound into a file, stereo 16-bit, WAV or (for a name
// ending in .flac) FLAC, written through an outfile::OutputFile: a file appears under its name
// only when complete; "-", a FIFO or a device get the sound as it comes. A WAV stream that
// cannot seek back (a pipe) keeps 0xFFFFFFFF, "length unknown", as its RIFF and data sizes;
// anywhere else the header gets the true sizes at the end. FLAC through a pipe leaves the
// total length in its STREAMINFO at 0, "unknown", as the format allows.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "outfile/output_file.h"
#include "pc/core/spare_pool.h"
#include "pc/core/worker_thread.h"
#include "pc/sound/audio_mixer.h"

typedef struct sf_private_tag SNDFILE;

namespace host {

struct FlacOutput;

struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AudioRecorder : public pc::AudioSink {
 public:
  // Opens the output; throws RecordError naming the file and the problem.
  explicit AudioRecorder(std::string path, int rate = pc::AudioMixer::kDefaultOutputRate);
  // Without a successful commit a temporary file is removed.
  ~AudioRecorder() override;
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  void writeAudio(std::span<const float> interleavedStereo) override;
  // A file takes its sound whenever it comes; nothing reads it before commit().
  bool takesAudioOffThread() const override { return true; }
  // Completes the file and renames it into place; throws RecordError on any failure so far.
  void commit();

  static bool IsFlacName(const std::string& path);

 private:
  void discard();
  void flush();
  std::string write(std::vector<std::int16_t>& pcm, std::size_t samples);
  std::vector<std::int16_t>* takeSpare();
  void startWriter();
  void stopWriter();
  void startWriteBack(std::uint64_t bytesJustWritten);
  void writeWavHeader(std::uint32_t riffBytes, std::uint32_t dataBytes);
  // The true sizes, where the output can go back to them.
  void rewriteWavHeader();

  static constexpr std::size_t kFlushSamples = 1 << 16;
  static constexpr std::uint64_t kWriteBackBytes = 1 << 20;

  // What a failed write of the FLAC stream came to: the system's reason, or empty.
  std::string flacWriteError() const;

  std::string path_;
  int rate_;
  std::unique_ptr<outfile::OutputFile> out_;
  // FLAC goes through libsndfile, which writes through our own calls so that a failure is told
  // as the system told it; WAV is written here.
  std::unique_ptr<FlacOutput> flacOutput_;
  SNDFILE* flac_ = nullptr;
  long long wavHeaderAt_ = -1;  // where the WAV header can be rewritten, -1: nowhere
  std::uint64_t wavDataBytes_ = 0;
  std::uint64_t pcmBytes_ = 0;  // of samples, however encoded
  // Buffers of kFlushSamples: the one being filled (its first pcmUsed_), those with the writer
  // and the spare ones.
  pc::SparePool<std::vector<std::int16_t>> buffers_;
  std::vector<std::int16_t>* pcm_;
  std::size_t pcmUsed_ = 0;
  std::string error_;  // the first write error, reported by commit()
  bool committed_ = false;
  std::atomic<bool> failed_{false};           // the writer met an error (error_ gets it at commit)
  std::unique_ptr<pc::WorkerThread> writer_;  // last: it stops before what it writes with
};

}  // namespace host
