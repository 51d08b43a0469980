#pragma once
// The front end a person uses: the terminal while the program is in text mode, the window once
// it enters a graphics mode, sound on the host's audio device, virtual time following the wall
// clock (with --fast: no sound, as fast as the host can). Everything here happens in the machine's
// host hook, at interrupt points, and never as an event, so the program sees the same machine as in
// a headless run with the same input.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/audio_device.h"
#include "host/frame_sinks.h"
#include "host/hotkey_captures.h"
#include "host/hotkeys.h"
#include "host/options.h"
#include "host/real_time_pacer.h"
#include "host/terminal_front_end.h"
#include "host/window_front_end.h"
#include "pc/machine.h"

namespace host {

class InteractiveFrontEnd {
 public:
  // How often (virtual time) the host looks at its input and the clock.
  static constexpr pc::Nanos kHookInterval = pc::kNanosPerMilli;
  // Running fast, at most this often a frame is shown.
  static constexpr std::chrono::milliseconds kFastPresentInterval{14};
  // The window's events are looked for at most this often (wall clock) while the machine runs:
  // each look costs system calls, and a few milliseconds of delay go unnoticed. While it waits
  // for the wall clock, they are taken as they come.
  static constexpr std::chrono::milliseconds kWindowPollInterval{4};

  InteractiveFrontEnd(pc::Machine& machine, const HostOptions& options, std::string title,
                      bool terminalKeys, FrameSinks& frames);
  ~InteractiveFrontEnd();
  InteractiveFrontEnd(const InteractiveFrontEnd&) = delete;
  InteractiveFrontEnd& operator=(const InteractiveFrontEnd&) = delete;

  AudioDevice* audio() { return audio_.get(); }
  bool windowOpened() const { return static_cast<bool>(window_); }

 private:
  void tick(pc::Nanos now);
  void openWindow();
  void showFrame(const pc::Frame& frame);
  void act(const std::vector<Hotkey>& hotkeys, pc::Nanos now);
  // Minimised or paused: the run stands still, and so does the sound.
  void standStill(pc::Nanos now);
  void followFastForward(pc::Nanos now);
  // One line on standard error and in the window's title.
  void say(const std::string& message);
  // That there is no sound device, once, when it matters: a card makes sound, or a recording
  // of it is asked for.
  void sayNoSoundDevice();
  // Someone is watching, typing or listening, unless --fast or fast forward says otherwise.
  bool realtime() const {
    return !options_.fast && !fastForward_ && (options_.realtime || terminal_ || window_ || audio_);
  }

  pc::Machine& machine_;
  const HostOptions& options_;
  std::string title_;
  FrameSinks& frames_;
  std::unique_ptr<TerminalFrontEnd> terminal_;
  std::unique_ptr<WindowFrontEnd> window_;
  bool windowFailed_ = false;
  std::unique_ptr<AudioDevice> audio_;
  std::string noAudioDevice_;  // why there is none, until said
  std::unique_ptr<HotkeyCaptures> captures_;
  bool paused_ = false;
  bool fastForward_ = false;
  RealTimePacer pacer_;
  RealTimePacer::Clock::time_point lastPresent_{};
  RealTimePacer::Clock::time_point lastWindowPoll_{};
  // Last, so that they go first: nothing calls in once the parts above are gone.
  pc::Registration audioSink_;
  pc::Registration frameSink_;
  pc::Registration hook_;
};

}  // namespace host
