/*
 * Sums what the devices' channels push into one stream of stereo frames and hands it to the sinks.
 * Pushed samples go through each track's rate converter; mix() adds the converted frames into
 * held_, and emit() sends them on, keeping the newest back so that finish() can still fade them
 * out. While a worker exists, pushes, rate changes and mixes are queued to it and carried out by
 * runBatch(), otherwise they run in the call itself. The two sides share the tracks, sinks and
 * counters, so changes to the lists are made between pauseWorker() and resumeWorker(). held_ holds
 * the frames between written_ and mixed_, both counted from start().
 */
#include "pc/sound/audio_mixer.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "pc/core/ticks.h"
#include "pc/core/worker_thread.h"
#include "pc/sound/mix_worker.h"
#include "pc/sound/rate_converter.h"

namespace pc {

// A channel as the mixer keeps it: what its device pushes goes to the converter, through the
// worker while there is one.
class AudioMixer::Track final : public AudioChannel {
 public:
  Track(AudioMixer& owner, std::string name, int samplesPerFrame, double rate, AudioSource* device)
      : AudioChannel(std::move(name), samplesPerFrame, rate),
        mixer(owner),
        source(device),
        converter(samplesPerFrame, rate, owner.outputRate()) {}

  void setRate(double framesPerSecond) override {
    if (framesPerSecond == rate()) return;
    RateConverter::CheckRates(framesPerSecond, mixer.outputRate());
    announceRate(framesPerSecond);
    // Goes the same way as the pushes, so that samples queued earlier are still converted at the
    // old rate.
    if (mixer.worker_)
      mixer.worker_->setRate(&converter, framesPerSecond);
    else
      converter.setInputRate(framesPerSecond, mixer.started_);
  }

  void push(std::span<const float> samples) override {
    // Input that arrives while stopped is dropped.
    if (!mixer.started_) return;
    if (mixer.worker_)
      mixer.worker_->push(&converter, samples);
    else
      converter.take(samples);
  }

  AudioMixer& mixer;
  AudioSource* const source;
  RateConverter converter;
};

AudioMixer::AudioMixer(int outputRate) : outputRate_(kDefaultOutputRate) {
  // Goes through the setter for its range check, so a bad rate makes the constructor throw.
  setOutputRate(outputRate);
}
AudioMixer::~AudioMixer() {
  try {
    pauseWorker();
  } catch (...) {
    // Nobody is left to tell.
  }
}

void AudioMixer::pauseWorker() {
  if (!worker_) return;
  // Emptying the member first leaves the mixer without a worker even when drain() throws.
  std::unique_ptr<MixWorker> worker = std::move(worker_);
  // The side worker goes once the mixing one has stopped using it, however that ends.
  try {
    worker->drain();
  } catch (...) {
    worker.reset();
    sideWorker_.reset();
    throw;
  }
  worker.reset();
  sideWorker_.reset();
  // Back to converting as the input comes: nothing left gathered.
  for (auto& track : tracks_) track->converter.convertEachBlock();
}

// Does nothing unless the mixer is running with threads allowed and a sink attached. A single sink
// that can't be called off the thread keeps the mixing in the caller. The converters are set to
// gather before the worker is made, because from then on it may use them.
void AudioMixer::resumeWorker() {
  if (worker_ || !started_ || workerThreads_ == 0 || sinks_.empty()) return;
  for (const SinkEntry& e : sinks_)
    if (!e.sink->takesAudioOffThread()) return;
  if (workerThreads_ > 1) sideWorker_ = std::make_unique<WorkerThread>("mixer-side", 1);
  for (auto& track : tracks_) track->converter.gatherBlocks(sideWorker_.get());
  worker_ = std::make_unique<MixWorker>([this](const MixBatch& batch) { runBatch(batch); });
}

int AudioMixer::DefaultWorkerThreads() {
  // An unknown processor count is reported as 0 and gives one thread.
  if (!WorkerThread::Available()) return 0;
  // Two more besides the machine's want four processors: the recorder's writes have one too.
  return std::thread::hardware_concurrency() >= 4 ? 2 : 1;
}

void AudioMixer::setWorkerThreads(int threads) {
  // resumeWorker() leaves an existing worker as it is, so the old one has to go before a new count
  // can apply.
  pauseWorker();
  workerThreads_ = WorkerThread::Available() ? std::clamp(threads, 0, 2) : 0;
  resumeWorker();
}

void AudioMixer::runBatch(const MixBatch& batch) {
  for (const MixOperation& op : batch.operations) {
    switch (op.kind) {
      case MixOperation::Kind::kPush:
        op.converter->take(std::span<const float>(batch.samples).subspan(op.offset, op.count));
        break;
      case MixOperation::Kind::kSetRate:
        op.converter->setInputRate(op.rate, started_);
        break;
      case MixOperation::Kind::kMix:
        mix(op.upTo, false);
        emit(fadeFrames());
        break;
    }
  }
}

void AudioMixer::rethrowDeferred() {
  // The exchange clears the stored error before throwing, so it is reported once.
  if (deferred_) std::rethrow_exception(std::exchange(deferred_, nullptr));
}

std::uint64_t AudioMixer::framesWritten() {
  // The worker's own emit() advances written_, so its queue has to be finished before the count is
  // read.
  if (worker_) worker_->drain();
  return written_;
}

AudioChannel* AudioMixer::addChannel(std::string name, int samplesPerFrame, double rate,
                                     AudioSource* source, Nanos now) {
  pauseWorker();
  tracks_.push_back(std::make_unique<Track>(*this, std::move(name), samplesPerFrame, rate, source));
  Track* t = tracks_.back().get();
  if (started_) {
    // The mix may lag behind the clock: with 1000 frames due and 900 mixed, the new converter
    // begins with 100. mixed_ can be read here because the worker is paused.
    std::uint64_t due = framesDueAt(now);
    t->converter.begin(due > mixed_ ? static_cast<std::size_t>(due - mixed_) : 0);
  }
  resumeWorker();
  return t;
}

void AudioMixer::removeChannel(AudioChannel* channel) {
  // Called from a device's destructor: an error of the worker's waits for the next render.
  try {
    // Queued operations point at the track's converter, so they have to be done before the track
    // is erased.
    pauseWorker();
  } catch (...) {
    if (!deferred_) deferred_ = std::current_exception();
  }
  std::erase_if(tracks_, [channel](const auto& t) { return t.get() == channel; });
  resumeWorker();
}

void AudioMixer::setOutputRate(int framesPerSecond) {
  // framesDueAt() applies one rate to the whole time since origin_, so a change while running
  // would shift every frame already counted.
  if (started_) throw std::logic_error("audio mixer: the output rate changes only while stopped");
  if (framesPerSecond < kMinOutputRate || framesPerSecond > kMaxOutputRate)
    throw std::invalid_argument("audio output rate out of range");
  outputRate_ = framesPerSecond;
  for (auto& track : tracks_) track->converter.setOutputRate(framesPerSecond);
}

Registration AudioMixer::addSink(AudioSink* sink) {
  for (const SinkEntry& e : sinks_)
    if (e.sink == sink) throw std::logic_error("audio sink added twice");
  pauseWorker();
  std::uint64_t id = nextSinkId_++;
  sinks_.push_back({id, sink});
  resumeWorker();
  // The registration keeps a bare pointer to the mixer and must go before it does. Ids aren't
  // reused, so an old registration can't remove a later sink.
  return Registration(this, id, [](void* mixer, std::uint64_t sinkId) {
    static_cast<AudioMixer*>(mixer)->removeSink(sinkId);
  });
}

void AudioMixer::removeSink(std::uint64_t id) {
  // The sink gets what was due to it before it goes; called from a destructor, so an error
  // waits for the next render.
  try {
    pauseWorker();
  } catch (...) {
    if (!deferred_) deferred_ = std::current_exception();
  }
  std::erase_if(sinks_, [id](const SinkEntry& e) { return e.id == id; });
  resumeWorker();
}

std::uint64_t AudioMixer::framesDueAt(Nanos t) const {
  // Counted afresh from origin_ each time, so rounding doesn't add up over calls. Half a second
  // after it at 48000 frames a second, 24000 are due.
  if (t <= origin_) return 0;
  return TicksIn(static_cast<std::uint64_t>(t - origin_), static_cast<std::uint64_t>(outputRate_),
                 kNanosPerSecond);
}

void AudioMixer::renderSources(Nanos t) {
  // A source that calls back into the mixer while rendering must not start a second round.
  if (rendering_) return;
  rendering_ = true;
  try {
    for (auto& track : tracks_)
      if (track->source) track->source->renderAudioUpTo(t);
  } catch (...) {
    rendering_ = false;
    throw;
  }
  rendering_ = false;
}

void AudioMixer::start(Nanos t) {
  if (started_) return;
  // Comes before started_ is set, so that push() discards the sound from before t.
  renderSources(t);
  started_ = true;
  origin_ = t;
  mixed_ = 0;
  written_ = 0;
  held_.clear();
  for (auto& track : tracks_) track->converter.begin(0);
  resumeWorker();
}

void AudioMixer::renderUpTo(Nanos t) {
  // The sources are brought up to t even while stopped, and before the mix is queued, so that
  // their pushes precede it.
  renderSources(t);
  if (!started_) return;
  rethrowDeferred();
  if (worker_) {
    worker_->mix(framesDueAt(t));
    return;
  }
  mix(framesDueAt(t), false);
  emit(fadeFrames());
}

void AudioMixer::finish(Nanos t) {
  renderSources(t);
  if (!started_) return;
  pauseWorker();
  rethrowDeferred();
  for (auto& track : tracks_) track->converter.finishInput();
  mix(framesDueAt(t), true);
  std::size_t frames = held_.size() / kOutputChannels;
  std::size_t fade = std::min(frames, fadeFrames());
  for (std::size_t i = 0; i < fade; ++i) {
    // The very last frame reaches zero.
    float gain = static_cast<float>(fade - 1 - i) / static_cast<float>(fade);
    // Counts from the end: with 100 frames held and a fade of 4, frames 96 to 99 get gains 3/4,
    // 1/2, 1/4 and 0.
    std::size_t f = frames - fade + i;
    held_[2 * f] *= gain;
    held_[2 * f + 1] *= gain;
  }
  emit(0);
  started_ = false;
  for (auto& track : tracks_) track->converter.begin(0);
}

void AudioMixer::mix(std::uint64_t upTo, bool padShortChannels) {
  if (upTo <= mixed_) return;
  auto frames = static_cast<std::size_t>(upTo - mixed_);
  // Without padding, the track with the fewest converted frames sets the length. With 500 wanted
  // and tracks holding 500 and 480, 480 are mixed and the other 20 wait for a later call, since
  // mixed_ advances only by what was taken.
  if (!padShortChannels)
    for (auto& t : tracks_) frames = std::min(frames, t->converter.available());
  if (frames == 0) return;
  std::size_t base = held_.size();
  held_.resize(base + frames * kOutputChannels, 0.0f);
  float* out = held_.data() + base;
  for (auto& t : tracks_) {
    RateConverter& c = t->converter;
    std::size_t n = std::min(frames, c.available());
    const float* in = c.ready();
    int samplesPerFrame = c.samplesPerFrame();
    if (samplesPerFrame == 1) {
      for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] += in[i];
        out[2 * i + 1] += in[i];
      }
    } else {
      for (std::size_t i = 0; i < 2 * n; ++i) out[i] += in[i];
    }
    const float* last = c.lastFrame();
    if (n < frames && last) {
      // A drained converter may come up a few frames short of the end: hold its last frame
      // rather than drop to zero, the closing fade takes it down.
      for (std::size_t i = n; i < frames; ++i) {
        out[2 * i] += last[0];
        // Index 0 for a mono track, which repeats its sample, and 1 for a stereo one.
        out[2 * i + 1] += last[samplesPerFrame - 1];
      }
    }
    c.consume(n);
  }
  std::size_t fadeIn = fadeFrames();
  // The position counts from start(), so the fade carries on across calls: with a length of 480,
  // frame 0 is silent, frame 240 is at half and frame 480 is untouched.
  for (std::size_t i = 0; i < frames && mixed_ + i < fadeIn; ++i) {
    float gain = static_cast<float>(mixed_ + i) / static_cast<float>(fadeIn);
    out[2 * i] *= gain;
    out[2 * i + 1] *= gain;
  }
  mixed_ += frames;
}

void AudioMixer::emit(std::size_t keepBack) {
  std::size_t frames = held_.size() / kOutputChannels;
  if (frames <= keepBack) return;
  std::size_t send = frames - keepBack;
  std::span<const float> out(held_.data(), send * kOutputChannels);
  // The span points into held_, which is erased from just below, so a sink can use it only during
  // the call.
  for (const SinkEntry& e : sinks_) e.sink->writeAudio(out);
  written_ += send;
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(send * kOutputChannels));
}

}  // namespace pc
