#pragma once
// The host's sound output (SDL): takes the machine's mixed stereo stream and keeps a
// small, steady queue in the device. Virtual time follows the wall clock in the interactive
// front ends, so the queue neither drains nor grows; when it runs dry anyway, that is an
// underrun, counted for --verbose.
#include <SDL.h>

#include <memory>
#include <span>
#include <string>

#include "pc/sound/audio_mixer.h"

namespace host {

class AudioDevice final : public pc::AudioSink {
 public:
  // Opens the default output device at `rate` frames a second; nullptr with `error` set when
  // there is none.
  static std::unique_ptr<AudioDevice> Open(std::string& error,
                                           int rate = pc::AudioMixer::kDefaultOutputRate);
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  void writeAudio(std::span<const float> interleavedStereo) override;
  void setPaused(bool paused);
  // While skipping (fast forward), what the machine plays is dropped and the device is quiet;
  // afterwards it starts again as it did at first.
  void setSkipping(bool skipping);
  // Drops what is queued (a rewind left it behind); the next sound starts as the first did.
  void flush();
  int underruns() const { return underruns_; }
  std::uint64_t framesQueued() const { return framesQueued_; }

 private:
  AudioDevice(SDL_AudioDeviceID device, int rate)
      : device_(device), latencyFrames_(rate * 60 / 1000), maxQueuedFrames_(rate * 250 / 1000) {}
  void queueSilence(int frames);

  SDL_AudioDeviceID device_;
  int latencyFrames_;    // queue kept ahead of the device
  int maxQueuedFrames_;  // a queue grown beyond this (after a host stall) is cut back
  bool started_ = false;
  bool skipping_ = false;
  int underruns_ = 0;
  std::uint64_t framesQueued_ = 0;
};

}  // namespace host
