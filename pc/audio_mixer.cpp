#include "pc/audio_mixer.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace pc {

namespace {

// Fast enough for a card at several hundred kHz, still a proper band-limited converter.
constexpr int kConverter = SRC_SINC_FASTEST;

// Blocks of about 2 ms of input: small enough for a live sink, big enough to be efficient.
std::size_t BlockFramesFor(double rate) {
  return std::max<std::size_t>(32, static_cast<std::size_t>(rate / 500.0));
}

// Zero input this long puts every tap of the converter's filter on silence, so after it the
// converter's output is exactly zero until the input is not.
constexpr std::uint64_t kQuietAfterFrames = 1024;

}  // namespace

struct AudioChannel::Resampler {
  SRC_STATE* state = nullptr;
  double ratio = 1.0;
  ~Resampler() { src_delete(state); }
};

AudioChannel::AudioChannel(AudioMixer& mixer, std::string name, int samplesPerFrame, double rate,
                           AudioSource* source)
    : mixer_(mixer),
      name_(std::move(name)),
      samplesPerFrame_(samplesPerFrame),
      rate_(rate),
      source_(source),
      resampler_(std::make_unique<Resampler>()) {
  if (samplesPerFrame != 1 && samplesPerFrame != 2)
    throw std::invalid_argument("audio channel: mono or stereo only");
  int error = 0;
  resampler_->state = src_new(kConverter, samplesPerFrame, &error);
  if (!resampler_->state)
    throw std::runtime_error(std::string("resampler: ") + src_strerror(error));
  updateRatio();
}

AudioChannel::~AudioChannel() = default;

void AudioChannel::updateRatio() {
  double ratio = static_cast<double>(mixer_.outputRate()) / rate_;
  if (!src_is_valid_ratio(ratio)) throw std::invalid_argument("audio rate out of range");
  resampler_->ratio = ratio;
  src_set_ratio(resampler_->state, ratio);
  blockFrames_ = BlockFramesFor(rate_);
  // A device already at the output rate needs no converter at all.
  identity_ = ratio == 1.0;
}

void AudioChannel::begin(std::size_t leadingSilence) {
  resetConverter();
  pending_.clear();
  out_.assign(leadingSilence * samplesPerFrame_, 0.0f);
  outRead_ = 0;
  quiet_ = false;
  silentFrames_ = 0;
}

void AudioChannel::end() {
  resample(true);
}

void AudioChannel::setRate(double framesPerSecond) {
  if (framesPerSecond == rate_) return;
  // The frames so far belong to the old rate: convert them before switching.
  if (mixer_.started_) resample(false);
  double old = rate_;
  rate_ = framesPerSecond;
  try {
    bool wasIdentity = identity_;
    updateRatio();
    // The converter holds no history of what went past it; it starts on silence.
    if (wasIdentity && !identity_) resetConverter();
  } catch (...) {
    rate_ = old;
    throw;
  }
  // The quiet count runs at one ratio: a new one starts from here.
  if (quiet_) fedIn_ = madeOut_ = 0;
}

void AudioChannel::push(std::span<const float> samples) {
  if (!mixer_.started_) return;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  std::size_t block = blockFrames_ * samplesPerFrame_;
  if (pending_.size() < block) return;
  // Whole blocks only, so that the converter sees the same calls however the input arrived.
  std::size_t whole = pending_.size() / block * block;
  for (std::size_t at = 0; at < whole; at += block)
    convertBlock(std::span<const float>(pending_).subspan(at, block));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
}

// One block of input to output frames. Most of the time a card plays nothing (the other card,
// a pause between tunes), and running a band-limited converter over silence is most of the cost
// of a recording: once the input has been zero long enough, the converter is drained and zero
// frames are given at the ratio instead, until sound comes back and a fresh converter takes it.
void AudioChannel::convertBlock(std::span<const float> block) {
  if (identity_) {
    out_.insert(out_.end(), block.begin(), block.end());
    return;
  }
  auto frames = static_cast<std::uint64_t>(block.size() / samplesPerFrame_);
  bool silent = std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; });
  if (silent && silentFrames_ >= kQuietAfterFrames) {
    if (!quiet_) {
      convert({}, true);  // what the converter still holds comes out, on silence as it would
      quiet_ = true;
    }
    giveQuietFrames(frames);
    silentFrames_ += frames;
    return;
  }
  silentFrames_ = silent ? silentFrames_ + frames : 0;
  leaveQuiet();
  convert(block, false);
}

void AudioChannel::giveQuietFrames(std::uint64_t inputFrames) {
  // Counted from the converter's last reset, so that the frames its drain held back (they are
  // silence) are given here too and the sound comes back on time.
  fedIn_ += inputFrames;
  auto due = static_cast<std::uint64_t>(static_cast<double>(fedIn_) * resampler_->ratio);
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
  src_reset(resampler_->state);
  src_set_ratio(resampler_->state, resampler_->ratio);
  fedIn_ = madeOut_ = 0;
}

// Converts what is left in pending_ (less than a block); with endOfInput also drains.
void AudioChannel::resample(bool endOfInput) {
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
  SRC_DATA d{};
  d.data_in = in.data();
  d.input_frames = static_cast<long>(in.size() / samplesPerFrame_);
  d.src_ratio = resampler_->ratio;
  d.end_of_input = endOfInput ? 1 : 0;
  for (;;) {
    auto capacity =
        static_cast<long>(std::ceil(static_cast<double>(d.input_frames) * d.src_ratio)) + 64;
    std::size_t old = out_.size();
    out_.resize(old + static_cast<std::size_t>(capacity) * samplesPerFrame_);
    d.data_out = out_.data() + old;
    d.output_frames = capacity;
    int error = src_process(resampler_->state, &d);
    if (error) throw std::runtime_error(std::string("resampler: ") + src_strerror(error));
    out_.resize(old + static_cast<std::size_t>(d.output_frames_gen) * samplesPerFrame_);
    fedIn_ += static_cast<std::uint64_t>(d.input_frames_used);
    madeOut_ += static_cast<std::uint64_t>(d.output_frames_gen);
    d.data_in += d.input_frames_used * samplesPerFrame_;
    d.input_frames -= d.input_frames_used;
    if (d.input_frames == 0 && (!endOfInput || d.output_frames_gen == 0)) break;
  }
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
AudioMixer::~AudioMixer() = default;

AudioChannel* AudioMixer::addChannel(std::string name, int samplesPerFrame, double rate,
                                     AudioSource* source, Nanos now) {
  channels_.push_back(std::unique_ptr<AudioChannel>(
      new AudioChannel(*this, std::move(name), samplesPerFrame, rate, source)));
  AudioChannel* c = channels_.back().get();
  if (started_) {
    std::uint64_t due = framesDueAt(now);
    c->begin(due > mixed_ ? static_cast<std::size_t>(due - mixed_) : 0);
  }
  return c;
}

void AudioMixer::removeChannel(AudioChannel* channel) {
  std::erase_if(channels_, [channel](const auto& c) { return c.get() == channel; });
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
  std::uint64_t id = nextSinkId_++;
  sinks_.push_back({id, sink});
  return Registration(this, id, [](void* mixer, std::uint64_t sinkId) {
    static_cast<AudioMixer*>(mixer)->removeSink(sinkId);
  });
}

void AudioMixer::removeSink(std::uint64_t id) {
  std::erase_if(sinks_, [id](const SinkEntry& e) { return e.id == id; });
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
}

void AudioMixer::renderUpTo(Nanos t) {
  renderSources(t);
  if (!started_) return;
  mix(framesDueAt(t), false);
  emit(fadeFrames());
}

void AudioMixer::finish(Nanos t) {
  renderSources(t);
  if (!started_) return;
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
