#include "host/capture/audio_recorder.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/capture/broken_pipe.h"
#include "host/capture/pcm_samples.h"

namespace host {

AudioRecorder::AudioRecorder(std::string path, int rate, bool writerThread)
    : path_(std::move(path)), pcm_(takeSpare()) {
  try {
    out_ = std::make_unique<outfile::OutputFile>(path_);
  } catch (const outfile::Error& e) {
    throw RecordError(fmt::format("cannot create '{}': {}", path_, e.reason()));
  }
  file_ = OpenSoundFile(*out_, path_, rate);
  // The disk's pace is not the machine's: the writes go on a thread of their own where there
  // can be one.
  if (writerThread && pc::WorkerThread::Available())
    writer_ = std::make_unique<pc::WorkerThread>("recorder", 4);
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
  file_.reset();
  out_.reset();
}

void AudioRecorder::writeAudio(std::span<const float> interleavedStereo) {
  if (!out_ || !error_.empty() || failed_) return;
  const float* in = interleavedStereo.data();
  std::size_t left = interleavedStereo.size();
  while (left > 0) {
    // The mixer hands over a few milliseconds at a time: written in bigger pieces, from one
    // buffer that is never given back (a fresh one each time costs the kernel its pages).
    std::size_t n = std::min(left, kFlushSamples - pcmUsed_);
    ToPcm16(in, pcm_->data() + pcmUsed_, n);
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

std::string AudioRecorder::write(std::vector<std::int16_t>& pcm, std::size_t samples) {
  BrokenPipeAsError pipeWrites;  // headless, the writes are made on the machine's thread
  std::string error = file_->write(std::span(pcm.data(), samples));
  startWriteBack(samples * sizeof(std::int16_t));
  return error;
}

// A recording is long: its pages go to the disk while it is made, not all at its commit.
void AudioRecorder::startWriteBack(std::uint64_t bytes) {
  pcmBytes_ += bytes;
  if (pcmBytes_ % kWriteBackBytes < bytes) out_->startWriteBack();
}

void AudioRecorder::commit() {
  if (committed_) return;
  if (!out_) throw RecordError(fmt::format("'{}' was not written", path_));
  BrokenPipeAsError pipeWrites;
  flush();
  stopWriter();
  if (error_.empty()) error_ = file_->finish();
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
