#pragma once
// The machine's sound output. Each sound device owns a channel that takes its frames at the
// device's own rate; the mixer resamples every channel to one stereo stream (48 kHz unless the
// host asks for another rate), sums them and hands the result to its sinks (a recorder, the
// host's audio device).
//
// Nothing here looks at the wall clock: output frame k belongs to virtual time start + k/rate,
// and each resampler is fed in blocks fixed by the data, so when the host asks for output
// changes nothing in what comes out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pc/core/costs.h"
#include "pc/core/registration.h"

namespace pc {

struct MixBatch;
class MixWorker;
class WorkerThread;

// Receives the mixed output: interleaved stereo float frames (left, right), nominally within
// [-1, 1]; louder passages may go beyond and are the sink's to clip.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void writeAudio(std::span<const float> interleavedStereo) = 0;
  // Whether writeAudio may be called from the mixer's worker thread instead of the machine's:
  // a file does not mind when its sound comes; a live device paced by the machine does.
  virtual bool takesAudioOffThread() const { return false; }
};

// A sound device as the mixer sees it: asked to bring its output up to a virtual time, it
// pushes the frames due by then into its channel.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void renderAudioUpTo(Nanos t) = 0;
};

// One device's output at its own rate: mono or stereo float frames. The mixer makes it and
// owns it.
class AudioChannel {
 public:
  virtual ~AudioChannel() = default;
  AudioChannel(const AudioChannel&) = delete;
  AudioChannel& operator=(const AudioChannel&) = delete;

  const std::string& name() const { return name_; }
  int samplesPerFrame() const { return samplesPerFrame_; }
  double rate() const { return rate_; }

  // The frames pushed from now on are at `framesPerSecond`.
  virtual void setRate(double framesPerSecond) = 0;
  // Whole frames of samplesPerFrame() samples each. Dropped while the mixer is not started.
  virtual void push(std::span<const float> samples) = 0;

 protected:
  AudioChannel(std::string name, int samplesPerFrame, double rate)
      : name_(std::move(name)), samplesPerFrame_(samplesPerFrame), rate_(rate) {}
  void announceRate(double framesPerSecond) { rate_ = framesPerSecond; }

 private:
  std::string name_;
  int samplesPerFrame_;
  double rate_;  // the last setRate
};

class AudioMixer {
 public:
  static constexpr int kDefaultOutputRate = 48'000;
  static constexpr int kMinOutputRate = 8'000;
  static constexpr int kMaxOutputRate = 192'000;
  static constexpr int kOutputChannels = 2;

  explicit AudioMixer(int outputRate = kDefaultOutputRate);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // A device's channel; `source` (may be null) is asked to render before each mix. The channel
  // lives until removeChannel or the mixer's end. Added while started, it joins at time `now`.
  AudioChannel* addChannel(std::string name, int samplesPerFrame, double rate, AudioSource* source,
                           Nanos now = 0);
  void removeChannel(AudioChannel* channel);

  // The sink gets the output until the registration goes.
  [[nodiscard]] Registration addSink(AudioSink* sink);

  // Output frames per second. Changing it is only allowed while not started.
  int outputRate() const { return outputRate_; }
  void setOutputRate(int framesPerSecond);
  // Output fades in over its first frames and out over its last ones (5 ms each).
  std::size_t fadeFrames() const { return static_cast<std::size_t>(outputRate_) / 200; }

  // Output begins at virtual time t (frame 0 of the stream). The sources are brought up to t
  // first; what they made before is dropped.
  void start(Nanos t);
  bool started() const { return started_; }
  // Brings every source up to t and passes the output due by then to the sinks. Before start
  // the sources still run (their state moves on), but nothing is kept.
  void renderUpTo(Nanos t);
  // Ends the output at t: the resamplers are drained, the last frames fade out, everything
  // reaches the sinks. start() may begin a new stream afterwards.
  void finish(Nanos t);

  // Frames handed to the sinks since start (once the worker has caught up).
  std::uint64_t framesWritten();

  // While started, with sinks that all take audio off the machine's thread, the resampling,
  // mixing and sinks run on a worker thread of their own, and with a second one the right side
  // of a stereo channel is resampled there at the same time as the left; the output is the
  // same bit for bit. 0, 1 or 2; by default as many as the processors allow
  // (DefaultWorkerThreads).
  void setWorkerThreads(int threads);
  static int DefaultWorkerThreads();
  bool workerRunning() const { return worker_ != nullptr; }
  // Output frames that belong to the time from start to t.
  std::uint64_t framesDueAt(Nanos t) const;

 private:
  class Track;  // an AudioChannel with its converter
  void renderSources(Nanos t);
  void mix(std::uint64_t upTo, bool padShortChannels);
  void emit(std::size_t keepBack);
  void removeSink(std::uint64_t id);
  // The worker finishes what it was given and stops, so that the mixer's state can be touched
  // from here; resumeWorker starts one again where it may run.
  void pauseWorker();
  void resumeWorker();
  void runBatch(const MixBatch& batch);
  // An error met where it cannot be thrown (a channel or sink going away) comes out here.
  void rethrowDeferred();

  int outputRate_;
  std::vector<std::unique_ptr<Track>> tracks_;
  struct SinkEntry {
    std::uint64_t id;
    AudioSink* sink;
  };
  std::vector<SinkEntry> sinks_;
  std::uint64_t nextSinkId_ = 1;
  bool started_ = false;
  bool rendering_ = false;
  Nanos origin_ = 0;
  std::uint64_t mixed_ = 0;    // output frames mixed since start
  std::uint64_t written_ = 0;  // of those, handed to the sinks
  std::vector<float> held_;    // mixed, held back for the closing fade
  int workerThreads_ = DefaultWorkerThreads();
  std::unique_ptr<WorkerThread> sideWorker_;
  std::unique_ptr<MixWorker> worker_;
  std::exception_ptr deferred_;
};

}  // namespace pc
