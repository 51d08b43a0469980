#include "host/frontends/audio_device.h"

#include <dlfcn.h>

#include <vector>

namespace host {

namespace {

constexpr int kBytesPerFrame = pc::AudioMixer::kOutputChannels * static_cast<int>(sizeof(float));

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library writes its own lines to standard error whenever SDL finds no card; the
// failure already comes back to us as SDL's error. SDL loads the library by name at run time,
// so the handler is set on that same instance, which is kept loaded for it.
void SilenceAlsaLogging() {
  static const bool done = [] {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(IgnoreAlsaError);
    return true;
  }();
  (void)done;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(std::string& error, int rate) {
  SilenceAlsaLogging();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = pc::AudioMixer::kOutputChannels;
  // The device's thread wakes once a buffer: 21 ms of sound, well within the queue kept ahead.
  want.samples = 1024;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (id == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::unique_ptr<AudioDevice>(new AudioDevice(id, rate));
}

AudioDevice::~AudioDevice() {
  // Let the faded-out end play before the device goes (the queue is short by design).
  Uint32 waited = 0;
  while (started_ && SDL_GetQueuedAudioSize(device_) > 0 && waited < 2000) {
    SDL_Delay(10);
    waited += 10;
  }
  // And the device's own buffer after it.
  if (started_) SDL_Delay(50);
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::queueSilence(int frames) {
  std::vector<float> silence(static_cast<std::size_t>(frames) * pc::AudioMixer::kOutputChannels);
  SDL_QueueAudio(device_, silence.data(), static_cast<Uint32>(frames * kBytesPerFrame));
}

void AudioDevice::writeAudio(std::span<const float> samples) {
  if (samples.empty() || skipping_) return;
  if (!started_) {
    queueSilence(latencyFrames_);
    SDL_PauseAudioDevice(device_, 0);
    started_ = true;
  } else {
    Uint32 queued = SDL_GetQueuedAudioSize(device_);
    if (queued == 0) {
      ++underruns_;
      queueSilence(latencyFrames_ / 2);
    } else if (queued > static_cast<Uint32>(maxQueuedFrames_ * kBytesPerFrame)) {
      SDL_ClearQueuedAudio(device_);
      queueSilence(latencyFrames_ / 2);
    }
  }
  SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
  framesQueued_ += samples.size() / pc::AudioMixer::kOutputChannels;
}

void AudioDevice::setPaused(bool paused) {
  if (started_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::flush() {
  if (!started_) return;
  SDL_PauseAudioDevice(device_, 1);
  SDL_ClearQueuedAudio(device_);
  started_ = false;
}

void AudioDevice::setSkipping(bool skipping) {
  skipping_ = skipping;
  if (skipping && started_) {
    SDL_PauseAudioDevice(device_, 1);
    SDL_ClearQueuedAudio(device_);
    started_ = false;
  }
}

}  // namespace host
