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

double RatioFor(double rate) {
  double ratio = AudioMixer::kOutputRate / rate;
  if (!src_is_valid_ratio(ratio)) throw std::invalid_argument("audio rate out of range");
  return ratio;
}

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
  resampler_->ratio = RatioFor(rate);
  blockFrames_ = BlockFramesFor(rate);
}

AudioChannel::~AudioChannel() = default;

void AudioChannel::begin(std::size_t leadingSilence) {
  src_reset(resampler_->state);
  src_set_ratio(resampler_->state, resampler_->ratio);
  pending_.clear();
  out_.assign(leadingSilence * samplesPerFrame_, 0.0f);
  outRead_ = 0;
}

void AudioChannel::end() {
  resample(true);
}

void AudioChannel::setRate(double framesPerSecond) {
  if (framesPerSecond == rate_) return;
  double ratio = RatioFor(framesPerSecond);
  // The frames so far belong to the old rate: convert them before switching.
  if (mixer_.started_) resample(false);
  rate_ = framesPerSecond;
  resampler_->ratio = ratio;
  src_set_ratio(resampler_->state, ratio);
  blockFrames_ = BlockFramesFor(framesPerSecond);
}

void AudioChannel::push(std::span<const float> samples) {
  if (!mixer_.started_) return;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  std::size_t block = blockFrames_ * samplesPerFrame_;
  if (pending_.size() < block) return;
  // Whole blocks only, so that the converter sees the same calls however the input arrived.
  std::size_t whole = pending_.size() / block * block;
  std::vector<float> rest(pending_.begin() + static_cast<std::ptrdiff_t>(whole), pending_.end());
  pending_.resize(whole);
  resample(false);
  pending_ = std::move(rest);
}

// Converts everything in pending_; with endOfInput also drains the converter.
void AudioChannel::resample(bool endOfInput) {
  SRC_DATA d{};
  d.data_in = pending_.data();
  d.input_frames = static_cast<long>(pending_.size() / samplesPerFrame_);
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
    d.data_in += d.input_frames_used * samplesPerFrame_;
    d.input_frames -= d.input_frames_used;
    if (d.input_frames == 0 && (!endOfInput || d.output_frames_gen == 0)) break;
  }
  pending_.clear();
}

void AudioChannel::consume(std::size_t frames) {
  outRead_ += std::min(frames, available()) * samplesPerFrame_;
  // Keep the buffer from growing: drop what was mixed once it is the bigger part.
  if (outRead_ > 4096 && outRead_ * 2 > out_.size()) {
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outRead_));
    outRead_ = 0;
  }
}

AudioMixer::AudioMixer() = default;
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

void AudioMixer::addSink(AudioSink* sink) {
  if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void AudioMixer::removeSink(AudioSink* sink) {
  std::erase(sinks_, sink);
}

std::uint64_t AudioMixer::framesDueAt(Nanos t) const {
  if (t <= origin_) return 0;
  auto dt = static_cast<std::uint64_t>(t - origin_);
  constexpr auto ns = static_cast<std::uint64_t>(kNanosPerSecond);
  return dt / ns * kOutputRate + dt % ns * kOutputRate / ns;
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
  emit(kFadeFrames);
}

void AudioMixer::finish(Nanos t) {
  renderSources(t);
  if (!started_) return;
  for (auto& c : channels_) c->end();
  mix(framesDueAt(t), true);
  std::size_t frames = held_.size() / kOutputChannels;
  std::size_t fade = std::min(frames, kFadeFrames);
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
  for (std::size_t i = 0; i < frames && mixed_ + i < kFadeFrames; ++i) {
    float gain = static_cast<float>(mixed_ + i) / static_cast<float>(kFadeFrames);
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
  for (AudioSink* s : sinks_) s->writeAudio(out);
  written_ += send;
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(send * kOutputChannels));
}

}  // namespace pc
