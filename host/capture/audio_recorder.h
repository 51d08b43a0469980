#pragma once
// --record-audio: the machine's sound into a file (sound_file_writer.h: WAV, or FLAC for a
// name ending in .flac), written through an outfile::OutputFile: a file appears under its name
// only when complete; "-", a FIFO or a device get the sound as it comes. The mixer's samples
// are converted (pcm_samples.h) into buffers that a thread of the recorder's own hands to the
// file, so that neither the mixer nor the machine waits for the disk; where nothing runs in
// real time (headless) they are written where they are made, which costs less processor time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/capture/sound_file_writer.h"
#include "outfile/output_file.h"
#include "pc/core/spare_pool.h"
#include "pc/core/worker_thread.h"
#include "pc/sound/audio_mixer.h"

namespace host {

class AudioRecorder : public pc::AudioSink {
 public:
  // Opens the output; throws RecordError naming the file and the problem. With `writerThread`
  // the writes go on a thread of their own where there can be one.
  explicit AudioRecorder(std::string path, int rate = pc::AudioMixer::kDefaultOutputRate,
                         bool writerThread = true);
  // Without a successful commit a temporary file is removed.
  ~AudioRecorder() override;
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  void writeAudio(std::span<const float> interleavedStereo) override;
  // A file takes its sound whenever it comes; nothing reads it before commit().
  bool takesAudioOffThread() const override { return true; }
  // Completes the file and renames it into place; throws RecordError on any failure so far.
  void commit();

 private:
  void discard();
  void flush();
  // Writes the first `samples` of `pcm`; what went wrong, or nothing.
  std::string write(std::vector<std::int16_t>& pcm, std::size_t samples);
  std::vector<std::int16_t>* takeSpare();
  void stopWriter();
  void startWriteBack(std::uint64_t bytesJustWritten);

  static constexpr std::size_t kFlushSamples = 1 << 16;
  static constexpr std::uint64_t kWriteBackBytes = 1 << 20;

  std::string path_;
  std::unique_ptr<outfile::OutputFile> out_;
  std::unique_ptr<SoundFileWriter> file_;  // writes into out_
  std::uint64_t pcmBytes_ = 0;             // of samples, however encoded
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
