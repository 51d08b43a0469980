#include "pc/sound/audio_mixer.h"

#include <soxr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace pc {

namespace {

// 20-bit precision, 91 % of the band kept, and faster than a plain windowed-sinc converter;
// bench/resampler measured the medium recipe against it (see there).
constexpr unsigned long kRecipe = SOXR_HQ;

// Ratios the converter is asked for: a card at a few kHz up to one at several hundred.
constexpr double kMinRatio = 1.0 / 256;
constexpr double kMaxRatio = 256.0;

// Blocks of about 2 ms of input: small enough for a live sink, big enough to be efficient.
std::size_t BlockFramesFor(double rate) {
  return std::max<std::size_t>(32, static_cast<std::size_t>(rate / 500.0));
}

// Zero input this long puts every tap of the converter's filter on silence, so after it the
// converter's output is exactly zero until the input is not.
constexpr std::uint64_t kQuietAfterFrames = 1024;

// Blocks a channel gathers before converting while its output goes off the machine's thread.
constexpr std::size_t kGatherBlocks = 256;

}  // namespace

// One converter for each side: they make what one for both sides would, and the two can run
// at once.
struct AudioChannel::Resampler {
  std::array<soxr_t, 2> side{};
  int sides = 0;
  double ratio = 0.0;  // the converters', 0 while there are none
  // Clearing a converter designs its filter again, which costs as much as making it: done when
  // the converter is next used, so that one replaced or never used again costs nothing.
  bool stale = false;
  ~Resampler() { drop(); }
  void drop() {
    for (soxr_t& s : side) soxr_delete(std::exchange(s, nullptr));
  }
  bool made() const { return side[0] != nullptr; }
  void clear() { stale = made(); }

  // Ready for the ratio, holding nothing of what came before the last clear(): a converter's
  // ratio is fixed when it is made, so a new one makes a new one.
  void make(double inputRate, double outputRate, int channels) {
    if (made() && ratio == outputRate / inputRate) {
      if (std::exchange(stale, false))
        for (int i = 0; i < sides; ++i) soxr_clear(side[static_cast<std::size_t>(i)]);
      return;
    }
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    soxr_quality_spec_t quality = soxr_quality_spec(kRecipe, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);  // one thread: the same output always
    std::array<soxr_t, 2> fresh{};
    for (int i = 0; i < channels; ++i) {
      soxr_error_t error = nullptr;
      fresh[static_cast<std::size_t>(i)] =
          soxr_create(inputRate, outputRate, 1, &error, &io, &quality, &runtime);
      if (!fresh[static_cast<std::size_t>(i)]) {
        for (soxr_t f : fresh) soxr_delete(f);
        throw std::runtime_error(std::string("resampler: ") + soxr_strerror(error));
      }
    }
    drop();
    side = fresh;
    sides = channels;
    ratio = outputRate / inputRate;
    stale = false;
  }
};

AudioChannel::AudioChannel(AudioMixer& mixer, std::string name, int samplesPerFrame, double rate,
                           AudioSource* source)
    : mixer_(mixer),
      name_(std::move(name)),
      samplesPerFrame_(samplesPerFrame),
      rate_(rate),
      announcedRate_(rate),
      source_(source),
      resampler_(std::make_unique<Resampler>()) {
  if (samplesPerFrame != 1 && samplesPerFrame != 2)
    throw std::invalid_argument("audio channel: mono or stereo only");
  updateRatio();
}

AudioChannel::~AudioChannel() = default;

void AudioChannel::updateRatio() {
  double ratio = static_cast<double>(mixer_.outputRate()) / rate_;
  if (!(ratio >= kMinRatio && ratio <= kMaxRatio))
    throw std::invalid_argument("audio rate out of range");
  // A device already at the output rate needs no converter at all; the others get theirs when
  // sound first reaches it (making one designs its filter, and rates change while a program
  // sets a card up).
  ratio_ = ratio;
  blockFrames_ = BlockFramesFor(rate_);
  identity_ = ratio == 1.0;
  fedIn_ = madeOut_ = 0;
}

void AudioChannel::begin(std::size_t leadingSilence) {
  resetConverter();
  pending_.clear();
  out_.assign(leadingSilence * samplesPerFrame_, 0.0f);
  outRead_ = 0;
  // A converter that has taken nothing holds silence, as after a long quiet stretch.
  quiet_ = true;
  silentFrames_ = kQuietAfterFrames;
}

void AudioChannel::end() {
  resample(true);
}

void AudioChannel::setRate(double framesPerSecond) {
  if (framesPerSecond == announcedRate_) return;
  double ratio = static_cast<double>(mixer_.outputRate()) / framesPerSecond;
  if (!(ratio >= kMinRatio && ratio <= kMaxRatio))
    throw std::invalid_argument("audio rate out of range");
  announcedRate_ = framesPerSecond;
  if (mixer_.worker_)
    mixer_.worker_->setRate(this, framesPerSecond);
  else
    applyRate(framesPerSecond);
}

void AudioChannel::applyRate(double framesPerSecond) {
  if (framesPerSecond == rate_) return;
  // The frames so far belong to the old rate: they leave the old converter, drained, and the
  // new one starts on silence (a converter's ratio is fixed).
  if (mixer_.started_) {
    resample(false);
    if (!identity_ && !quiet_) convert({}, true);
  }
  rate_ = framesPerSecond;
  updateRatio();
  resampler_->clear();
}

void AudioChannel::push(std::span<const float> samples) {
  if (!mixer_.started_) return;
  if (mixer_.worker_)
    mixer_.worker_->push(this, samples);
  else
    take(samples);
}

void AudioChannel::take(std::span<const float> samples) {
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  // Off the machine's thread nobody waits for the output: blocks gather, and the converter
  // gets fewer, longer calls (what it makes does not depend on how it is called).
  std::size_t gather = gather_ ? kGatherBlocks : 1;
  if (pending_.size() >= blockFrames_ * samplesPerFrame_ * gather) convertWholeBlocks();
}

// Whole blocks only, so that what becomes of the input does not depend on how it arrived. Most
// of the time a card plays nothing (the other card, a pause between tunes), and running a
// band-limited converter over silence is most of the cost of a recording: once the input has
// been zero long enough, the converter is drained and zero frames are given at the ratio
// instead, until sound comes back and a fresh converter takes it. The blocks that go to the
// converter in a row go in one call.
void AudioChannel::convertWholeBlocks() {
  std::size_t block = blockFrames_ * samplesPerFrame_;
  std::size_t whole = pending_.size() / block * block;
  if (whole == 0) return;
  std::span<const float> all(pending_.data(), whole);
  if (identity_) {
    out_.insert(out_.end(), all.begin(), all.end());
  } else {
    std::size_t runFrom = 0, runTo = 0;  // blocks taken for the converter, not yet given it
    auto giveRun = [&] {
      if (runTo > runFrom) convert(all.subspan(runFrom, runTo - runFrom), false);
      runFrom = runTo;
    };
    auto frames = static_cast<std::uint64_t>(blockFrames_);
    for (std::size_t at = 0; at < whole; at += block) {
      std::span<const float> b = all.subspan(at, block);
      bool silent = std::all_of(b.begin(), b.end(), [](float v) { return v == 0.0f; });
      if (silent && silentFrames_ >= kQuietAfterFrames) {
        giveRun();
        if (!quiet_) {
          convert({}, true);  // what the converter still holds comes out, on silence as it would
          quiet_ = true;
        }
        giveQuietFrames(frames);
        silentFrames_ += frames;
        runFrom = runTo = at + block;
        continue;
      }
      silentFrames_ = silent ? silentFrames_ + frames : 0;
      if (quiet_) {
        leaveQuiet();
        runFrom = at;
      }
      runTo = at + block;
    }
    giveRun();
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
}

void AudioChannel::giveQuietFrames(std::uint64_t inputFrames) {
  // Counted from the converter's last reset, so that the frames its drain held back (they are
  // silence) are given here too and the sound comes back on time.
  fedIn_ += inputFrames;
  auto due = static_cast<std::uint64_t>(static_cast<double>(fedIn_) * ratio_);
  if (due <= madeOut_) return;
  out_.resize(out_.size() + static_cast<std::size_t>(due - madeOut_) * samplesPerFrame_, 0.0f);
  madeOut_ = due;
}

void AudioChannel::leaveQuiet() {
  if (!quiet_) return;
  resetConverter();
  quiet_ = false;
}

void AudioChannel::resetConverter() {
  resampler_->clear();
  fedIn_ = madeOut_ = 0;
}

// Converts what is left in pending_; with endOfInput also drains.
void AudioChannel::resample(bool endOfInput) {
  convertWholeBlocks();
  if (identity_) {
    out_.insert(out_.end(), pending_.begin(), pending_.end());
  } else if (quiet_ &&
             std::all_of(pending_.begin(), pending_.end(), [](float v) { return v == 0.0f; })) {
    giveQuietFrames(pending_.size() / samplesPerFrame_);
  } else {
    leaveQuiet();
    convert(pending_, endOfInput);
  }
  pending_.clear();
}

void AudioChannel::convert(std::span<const float> in, bool endOfInput) {
  // A converter nothing has reached since it was made or cleared holds nothing to drain.
  if (in.empty() && (!resampler_->made() || resampler_->stale)) return;
  resampler_->make(rate_, mixer_.outputRate(), samplesPerFrame_);
  std::size_t frames = in.size() / samplesPerFrame_;
  const float* sides[2] = {in.data(), nullptr};
  if (samplesPerFrame_ == 2) {
    split_.resize(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
      split_[i] = in[2 * i];
      split_[frames + i] = in[2 * i + 1];
    }
    sides[0] = split_.data();
    sides[1] = split_.data() + frames;
  }
  std::size_t used = 0, usedRight = 0;
  if (samplesPerFrame_ == 2 && mixer_.sideWorker_) {
    // The right side on the other thread while the left one is done here.
    mixer_.sideWorker_->post([&] { usedRight = convertSide(1, sides[1], frames, endOfInput); });
    used = convertSide(0, sides[0], frames, endOfInput);
    mixer_.sideWorker_->drain();
  } else {
    used = convertSide(0, sides[0], frames, endOfInput);
    if (samplesPerFrame_ == 2) usedRight = convertSide(1, sides[1], frames, endOfInput);
  }
  std::size_t made = madeCount_[0];
  if (samplesPerFrame_ == 2 && (madeCount_[1] != made || usedRight != used))
    throw std::logic_error("resampler: the two sides came apart");
  std::size_t old = out_.size();
  out_.resize(old + made * samplesPerFrame_);
  float* out = out_.data() + old;
  if (samplesPerFrame_ == 2) {
    for (std::size_t i = 0; i < made; ++i) {
      out[2 * i] = made_[0][i];
      out[2 * i + 1] = made_[1][i];
    }
  } else {
    std::copy_n(made_[0].data(), made, out);
  }
  fedIn_ += used;
  madeOut_ += made;
}

// One side's input through its converter, into made_[side] (its first madeCount_[side]); then,
// to drain, no input (a null buffer) until nothing more comes out. Returns the input frames
// taken.
std::size_t AudioChannel::convertSide(int side, const float* data, std::size_t frames,
                                      bool endOfInput) {
  auto s = static_cast<std::size_t>(side);
  soxr_t state = resampler_->side[s];
  std::vector<float>& made = made_[s];
  std::size_t count = 0;
  std::size_t done = 0;
  bool draining = false;
  for (;;) {
    std::size_t left = frames - done;
    if (left == 0 && !draining) {
      if (!endOfInput) break;
      draining = true;
    }
    auto capacity = static_cast<std::size_t>(std::ceil(static_cast<double>(left) * ratio_)) + 256;
    // Grown, never shrunk: the converter writes what it makes, nothing needs clearing first.
    if (made.size() < count + capacity) made.resize(count + capacity);
    const float* from[1] = {data + done};
    float* to[1] = {made.data() + count};
    std::size_t used = 0, got = 0;
    soxr_error_t error =
        soxr_process(state, draining ? nullptr : from, left, &used, to, capacity, &got);
    if (error) throw std::runtime_error(std::string("resampler: ") + soxr_strerror(error));
    count += got;
    done += used;
    if (draining && got == 0) break;
  }
  madeCount_[s] = count;
  return done;
}

void AudioChannel::consume(std::size_t frames) {
  outRead_ += std::min(frames, available()) * samplesPerFrame_;
  // Keep the buffer from growing: drop what was mixed once it is the bigger part.
  if (outRead_ > 4096 && outRead_ * 2 > out_.size()) {
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outRead_));
    outRead_ = 0;
  }
}

AudioMixer::AudioMixer(int outputRate) : outputRate_(kDefaultOutputRate) {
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
  for (auto& c : channels_) {
    c->gather_ = false;
    c->convertWholeBlocks();
  }
}

void AudioMixer::resumeWorker() {
  if (worker_ || !started_ || workerThreads_ == 0 || sinks_.empty()) return;
  for (const SinkEntry& e : sinks_)
    if (!e.sink->takesAudioOffThread()) return;
  for (auto& c : channels_) c->gather_ = true;
  if (workerThreads_ > 1) sideWorker_ = std::make_unique<WorkerThread>("mixer-side", 1);
  worker_ = std::make_unique<MixWorker>([this](const MixBatch& batch) { runBatch(batch); });
}

int AudioMixer::DefaultWorkerThreads() {
  if (!WorkerThread::Available()) return 0;
  // Two more besides the machine's want four processors: the recorder's writes have one too.
  return std::thread::hardware_concurrency() >= 4 ? 2 : 1;
}

void AudioMixer::setWorkerThreads(int threads) {
  pauseWorker();
  workerThreads_ = WorkerThread::Available() ? std::clamp(threads, 0, 2) : 0;
  resumeWorker();
}

void AudioMixer::runBatch(const MixBatch& batch) {
  for (const MixOperation& op : batch.operations) {
    switch (op.kind) {
      case MixOperation::Kind::kPush:
        op.channel->take(std::span<const float>(batch.samples).subspan(op.offset, op.count));
        break;
      case MixOperation::Kind::kSetRate:
        op.channel->applyRate(op.rate);
        break;
      case MixOperation::Kind::kMix:
        mix(op.upTo, false);
        emit(fadeFrames());
        break;
    }
  }
}

void AudioMixer::rethrowDeferred() {
  if (deferred_) std::rethrow_exception(std::exchange(deferred_, nullptr));
}

std::uint64_t AudioMixer::framesWritten() {
  if (worker_) worker_->drain();
  return written_;
}

AudioChannel* AudioMixer::addChannel(std::string name, int samplesPerFrame, double rate,
                                     AudioSource* source, Nanos now) {
  pauseWorker();
  channels_.push_back(std::unique_ptr<AudioChannel>(
      new AudioChannel(*this, std::move(name), samplesPerFrame, rate, source)));
  AudioChannel* c = channels_.back().get();
  if (started_) {
    std::uint64_t due = framesDueAt(now);
    c->begin(due > mixed_ ? static_cast<std::size_t>(due - mixed_) : 0);
  }
  resumeWorker();
  return c;
}

void AudioMixer::removeChannel(AudioChannel* channel) {
  // Called from a device's destructor: an error of the worker's waits for the next render.
  try {
    pauseWorker();
  } catch (...) {
    if (!deferred_) deferred_ = std::current_exception();
  }
  std::erase_if(channels_, [channel](const auto& c) { return c.get() == channel; });
  resumeWorker();
}

void AudioMixer::setOutputRate(int framesPerSecond) {
  if (started_) throw std::logic_error("audio mixer: the output rate changes only while stopped");
  if (framesPerSecond < kMinOutputRate || framesPerSecond > kMaxOutputRate)
    throw std::invalid_argument("audio output rate out of range");
  outputRate_ = framesPerSecond;
  for (auto& c : channels_) c->updateRatio();
}

Registration AudioMixer::addSink(AudioSink* sink) {
  for (const SinkEntry& e : sinks_)
    if (e.sink == sink) throw std::logic_error("audio sink added twice");
  pauseWorker();
  std::uint64_t id = nextSinkId_++;
  sinks_.push_back({id, sink});
  resumeWorker();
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
  if (t <= origin_) return 0;
  auto dt = static_cast<std::uint64_t>(t - origin_);
  constexpr auto ns = static_cast<std::uint64_t>(kNanosPerSecond);
  auto rate = static_cast<std::uint64_t>(outputRate_);
  return dt / ns * rate + dt % ns * rate / ns;
}

void AudioMixer::renderSources(Nanos t) {
  if (rendering_) return;
  rendering_ = true;
  try {
    for (auto& c : channels_)
      if (c->source_) c->source_->renderAudioUpTo(t);
  } catch (...) {
    rendering_ = false;
    throw;
  }
  rendering_ = false;
}

void AudioMixer::start(Nanos t) {
  if (started_) return;
  renderSources(t);
  started_ = true;
  origin_ = t;
  mixed_ = 0;
  written_ = 0;
  held_.clear();
  for (auto& c : channels_) c->begin(0);
  resumeWorker();
}

void AudioMixer::renderUpTo(Nanos t) {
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
  for (auto& c : channels_) c->end();
  mix(framesDueAt(t), true);
  std::size_t frames = held_.size() / kOutputChannels;
  std::size_t fade = std::min(frames, fadeFrames());
  for (std::size_t i = 0; i < fade; ++i) {
    // The very last frame reaches zero.
    float gain = static_cast<float>(fade - 1 - i) / static_cast<float>(fade);
    std::size_t f = frames - fade + i;
    held_[2 * f] *= gain;
    held_[2 * f + 1] *= gain;
  }
  emit(0);
  started_ = false;
  for (auto& c : channels_) c->begin(0);
}

void AudioMixer::mix(std::uint64_t upTo, bool padShortChannels) {
  if (upTo <= mixed_) return;
  auto frames = static_cast<std::size_t>(upTo - mixed_);
  if (!padShortChannels)
    for (auto& c : channels_) frames = std::min(frames, c->available());
  if (frames == 0) return;
  std::size_t base = held_.size();
  held_.resize(base + frames * kOutputChannels, 0.0f);
  float* out = held_.data() + base;
  for (auto& c : channels_) {
    std::size_t n = std::min(frames, c->available());
    const float* in = c->out_.data() + c->outRead_;
    if (c->samplesPerFrame_ == 1) {
      for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] += in[i];
        out[2 * i + 1] += in[i];
      }
    } else {
      for (std::size_t i = 0; i < 2 * n; ++i) out[i] += in[i];
    }
    if (n < frames && c->out_.size() >= static_cast<std::size_t>(c->samplesPerFrame_)) {
      // A drained converter may come up a few frames short of the end: hold its last frame
      // rather than drop to zero, the closing fade takes it down.
      const float* last = c->out_.data() + c->out_.size() - c->samplesPerFrame_;
      for (std::size_t i = n; i < frames; ++i) {
        out[2 * i] += last[0];
        out[2 * i + 1] += last[c->samplesPerFrame_ - 1];
      }
    }
    c->consume(n);
  }
  std::size_t fadeIn = fadeFrames();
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
  for (const SinkEntry& e : sinks_) e.sink->writeAudio(out);
  written_ += send;
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(send * kOutputChannels));
}

}  // namespace pc
