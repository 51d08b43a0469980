#pragma once
// The front end a person uses: the terminal while the program is in text mode, the window once
// it enters a graphics mode, sound on the host's audio device, virtual time following the wall
// clock (with --fast: no sound, as fast as the host can). With --start-at, and after a rewind,
// the run first catches up unseen: as fast as the host can, with only the logged host input
// replayed, up to the moment it is shown from.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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
#include "host/input/live_input.h"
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

  // How many frames before the moment a catch-up ends pictures are made, for one to be out.
  static constexpr int kArrivalLeadFrames = 3;

  // `rewindable`: no output of the run is written in place (Run::writesInPlace).
  InteractiveFrontEnd(pc::Machine& machine, LiveInput& input, const HostOptions& options,
                      std::string title, bool terminalKeys, FrameSinks& frames, bool rewindable);
  InteractiveFrontEnd(const InteractiveFrontEnd&) = delete;
  InteractiveFrontEnd& operator=(const InteractiveFrontEnd&) = delete;

  pc::Nanos turnInterval() const override { return kTurnInterval; }
  void takeTurn(pc::Nanos now) override;
  void keepTime(pc::Nanos now) override;
  void finish() override;
  std::optional<RewindRequest> takeRewindRequest() override;
  void rewoundInto(Run& run) override;

 private:
  // The machine's sound to the audio device, from now on.
  void attachSound();
  // Up to `to`, the run goes unseen; then arrive() shows it.
  void catchUpTo(pc::Nanos to);
  void arrive(pc::Nanos now);
  // A frame finished after the moment a catch-up ended, before its turn: shown once the run
  // goes on.
  void showLateFrame();
  // Lets go of the machine (the run is to be rewound): recordings completed, sound flushed.
  void detach();
  // Where the run stands: virtual time and the number of the frame on screen.
  std::string position() const;
  std::string pausedMessage() const;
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

  pc::Machine* machine_;
  const HostOptions& options_;
  std::string title_;
  FrameSinks* frames_;
  bool rewindable_;
  LiveInput* input_;  // the run's: the way the host's input reaches its machine
  std::unique_ptr<TerminalFrontEnd> terminal_;
  std::unique_ptr<WindowFrontEnd> window_;
  bool windowFailed_ = false;
  std::unique_ptr<AudioDevice> audio_;
  std::string noAudioDevice_;  // why there is none, until said
  std::unique_ptr<HotkeyCaptures> captures_;
  bool paused_ = false;
  bool fastForward_ = false;
  // The frame on screen: its number since power-on (-1: none yet).
  std::int64_t frameNumber_ = -1;
  // Ctrl+F11: the run pauses once a frame after `stepFrom_` is shown.
  bool stepping_ = false;
  bool stepDone_ = false;
  std::int64_t stepFrom_ = -1;
  // A catch-up under way: up to when, whether it is a rewind's, and the frame on screen then.
  std::optional<pc::Nanos> catchUpTo_;
  bool rewound_ = false;
  Pacer::Clock::time_point catchUpStart_{};
  std::optional<pc::Frame> arrivalFrame_;
  std::optional<pc::Frame> lateFrame_;
  pc::Registration arrivalSink_;
  pc::Registration arrivalPictures_;
  std::optional<RewindRequest> rewind_;  // asked for; the run is stopping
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
