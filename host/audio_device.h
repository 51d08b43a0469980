#pragma once
// The host's sound output (SDL): takes the machine's mixed 48 kHz stereo stream and keeps a
// small, steady queue in the device. Virtual time follows the wall clock in the interactive
// front ends, so the queue neither drains nor grows; when it runs dry anyway, that is an
// underrun, counted for --verbose.
#include <SDL.h>

#include <memory>
#include <span>
#include <string>

#include "pc/audio_mixer.h"

namespace host {

class AudioDevice final : public pc::AudioSink {
 public:
  // Queue kept ahead of the device.
  static constexpr int kLatencyFrames = pc::AudioMixer::kOutputRate * 60 / 1000;
  // A queue grown beyond this (after a host stall) is cut back to the latency.
  static constexpr int kMaxQueuedFrames = pc::AudioMixer::kOutputRate * 250 / 1000;

  // Opens the default output device; nullptr with `error` set when there is none.
  static std::unique_ptr<AudioDevice> Open(std::string& error);
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  void writeAudio(std::span<const float> interleavedStereo) override;
  void setPaused(bool paused);
  int underruns() const { return underruns_; }
  std::uint64_t framesQueued() const { return framesQueued_; }

 private:
  explicit AudioDevice(SDL_AudioDeviceID device) : device_(device) {}
  void queueSilence(int frames);

  SDL_AudioDeviceID device_;
  bool started_ = false;
  int underruns_ = 0;
  std::uint64_t framesQueued_ = 0;
};

}  // namespace host
