#pragma once
// The front end a person uses: the terminal while the program is in text mode, the window once
// it enters a graphics mode, sound on the host's audio device, virtual time following the wall
// clock (with --fast: no sound, as fast as the host can).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/frame_sinks.h"
#include "host/capture/hotkey_captures.h"
#include "host/frontends/audio_device.h"
#include "host/frontends/front_end.h"
#include "host/frontends/hotkeys.h"
#include "host/frontends/pacer.h"
#include "host/frontends/terminal_front_end.h"
#include "host/frontends/window_front_end.h"
#include "host/run/options.h"
#include "pc/machine.h"

namespace host {

class InteractiveFrontEnd final : public FrontEnd {
 public:
  // How often (virtual time) the host looks at its input and the clock.
  static constexpr pc::Nanos kTurnInterval = pc::kNanosPerMilli;
  // Running fast, at most this often a frame is shown.
  static constexpr std::chrono::milliseconds kFastPresentInterval{14};
  // The window's events and the terminal's keys are looked for at most this often (wall clock)
  // while the machine runs: each look costs system calls, and a few milliseconds of delay go
  // unnoticed. While it waits for the wall clock, they are taken as they come.
  static constexpr std::chrono::milliseconds kWindowPollInterval{4};

  InteractiveFrontEnd(pc::Machine& machine, const HostOptions& options, std::string title,
                      bool terminalKeys, FrameSinks& frames);
  InteractiveFrontEnd(const InteractiveFrontEnd&) = delete;
  InteractiveFrontEnd& operator=(const InteractiveFrontEnd&) = delete;

  pc::Nanos turnInterval() const override { return kTurnInterval; }
  void takeTurn(pc::Nanos now) override;
  void keepTime(pc::Nanos now) override;
  void finish() override;

 private:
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
  Pacer pacer_;
  Pacer::Clock::time_point lastPresent_{};
  // For --verbose: frames shown behind the wall clock, left out while catching up, and left
  // out running fast (the screen's pace is enough).
  std::uint64_t framesLate_ = 0;
  std::uint64_t framesDropped_ = 0;
  std::uint64_t framesPassedOver_ = 0;
  Pacer::Clock::time_point lastWindowPoll_{};
  Pacer::Clock::time_point lastTerminalPoll_{};
  // Last, so that they go first: nothing calls in once the parts above are gone.
  pc::Registration audioSink_;
  pc::Registration frameSink_;
};

}  // namespace host
