#include "host/frontends/interactive_front_end.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "host/run/run.h"
#include "pc/core/dma_controller.h"
#include "pc/sound/gus_card.h"
#include "pc/sound/sb_dsp.h"
#include "pc/video/vga_timing.h"

namespace host {

InteractiveFrontEnd::InteractiveFrontEnd(pc::Machine& machine, LiveInput& input,
                                         const HostOptions& options, std::string title,
                                         bool terminalKeys, FrameSinks& frames, bool rewindable)
    : machine_(&machine),
      options_(options),
      title_(std::move(title)),
      frames_(&frames),
      rewindable_(rewindable),
      input_(&input) {
  if (terminalKeys) terminal_ = TerminalFrontEnd::Open();
  // As fast as possible, the sound could not keep up with the wall clock: it is left out.
  if (!options_.fast) {
    std::string error;
    audio_ = AudioDevice::Open(error, machine_->audio().outputRate());
    if (!audio_) {
      noAudioDevice_ = error.empty() ? "no reason given" : error;
      if (!options_.recordAudio.empty()) sayNoSoundDevice();
    }
  }
  // Paused from the first frame on: the window shows it, then stands still.
  if (options_.paused && !options_.startAt) stepping_ = true;
  if (options_.startAt) {
    catchUpTo(*options_.startAt);
    return;
  }
  attachSound();
  pacer_.start(machine_->now());
}

void InteractiveFrontEnd::attachSound() {
  if (!audio_) return;
  audioSink_ = machine_->audio().addSink(audio_.get());
  if (!machine_->audio().started()) machine_->audio().start(machine_->now());
}

void InteractiveFrontEnd::catchUpTo(pc::Nanos to) {
  catchUpTo_ = to;
  catchUpStart_ = Pacer::Clock::now();
  arrivalFrame_.reset();
  lateFrame_.reset();
  frameNumber_ = -1;
  // The frame on screen at `to`, as a screenshot then would show it: pictures are made only in
  // the last few frames before.
  arrivalSink_ = frames_->add(
      [this](const pc::Frame& frame) {
        if (!catchUpTo_) return;
        // One finished between the moment and the turn that shows it comes next.
        (frame.completedAt <= *catchUpTo_ ? arrivalFrame_ : lateFrame_) = frame;
      },
      false);
  constexpr pc::Nanos kLead =
      kArrivalLeadFrames * pc::vga_timing::TimeOfDot(pc::vga_timing::kDotsPerFrame);
  arrivalPictures_ =
      machine_->scheduleUnseen(std::max<pc::Nanos>(0, to - kLead),
                               [this](pc::Nanos) { frames_->setWanted(arrivalSink_, true); });
}

void InteractiveFrontEnd::arrive(pc::Nanos now) {
  machine_->vga().catchUp();
  catchUpTo_.reset();
  double took = std::chrono::duration<double>(Pacer::Clock::now() - catchUpStart_).count();
  attachSound();
  // The window's sink comes before the arrival's goes, so that the frame being scanned out is
  // not lost to a pause in the pictures.
  if (!window_ && !windowFailed_ && !machine_->vga().textMode()) openWindow();
  // The run's options say it: --paused, or a rewind of a paused run; only a window stands still.
  paused_ = options_.paused && window_;
  if (window_) {
    if (!frameSink_)
      frameSink_ = frames_->add([this](const pc::Frame& frame) { showFrame(frame); });
    if (!captures_)
      captures_ = std::make_unique<HotkeyCaptures>(*machine_, *frames_, title_,
                                                   [this] { return window_->shownFrame(); });
    if (arrivalFrame_) {
      frameNumber_ = pc::vga_timing::BeamAt(arrivalFrame_->completedAt).frame;
      window_->show(*arrivalFrame_);
    }
  } else {
    lateFrame_.reset();
  }
  arrivalPictures_.release();
  arrivalSink_.release();
  arrivalFrame_.reset();
  pacer_.start(now);
  std::string message = fmt::format("{} {} (replayed in {:.2f} s)",
                                    rewound_ ? "rewound to" : "started at", position(), took);
  if (paused_) message += ", paused (Alt+Pause resumes)";
  say(message);
}

void InteractiveFrontEnd::showLateFrame() {
  if (lateFrame_ && window_ && (!paused_ || stepping_)) {
    pc::Frame frame = std::move(*lateFrame_);
    lateFrame_.reset();
    showFrame(frame);
  }
}

void InteractiveFrontEnd::finish() {
  if (catchUpTo_)
    say(fmt::format("the run ended at {:.3f} s, before {:.3f} s, where it was to be shown",
                    static_cast<double>(machine_->now()) / pc::kNanosPerSecond,
                    static_cast<double>(*catchUpTo_) / pc::kNanosPerSecond));
  if (captures_) {
    for (const std::string& message : captures_->finish()) say(message);
  }
  frameSink_.release();
  if (window_ && options_.verbose)
    std::fprintf(stderr,
                 "%s: window: %llu frames shown, %llu of them late (over 30 ms behind "
                 "the wall clock), %llu dropped while catching up, %llu passed over running fast\n",
                 title_.c_str(), static_cast<unsigned long long>(window_->framesShown()),
                 static_cast<unsigned long long>(framesLate_),
                 static_cast<unsigned long long>(framesDropped_),
                 static_cast<unsigned long long>(framesPassedOver_));
  if (audio_) {
    audioSink_.release();
    if (options_.verbose)
      std::fprintf(stderr, "%s: sound: %d underrun(s)\n", title_.c_str(), audio_->underruns());
  }
  captures_.reset();
  audio_.reset();
  window_.reset();
  terminal_.reset();
}

std::optional<RewindRequest> InteractiveFrontEnd::takeRewindRequest() {
  if (!rewind_) return std::nullopt;
  detach();
  return std::exchange(rewind_, std::nullopt);
}

void InteractiveFrontEnd::detach() {
  pc::Nanos now = machine_->now();
  // The hotkeys' recordings hold what was seen and heard: they end here, as they stand.
  if (captures_) {
    if (machine_->audio().started()) machine_->audio().finish(now);
    for (const std::string& message : captures_->finish()) say(message + " (ended by the rewind)");
    captures_.reset();
  }
  frameSink_.release();
  audioSink_.release();
  arrivalPictures_.release();
  arrivalSink_.release();
  // What the device still holds is of the timeline left behind.
  if (audio_) audio_->flush();
  machine_ = nullptr;
  frames_ = nullptr;
}

void InteractiveFrontEnd::rewoundInto(Run& run) {
  machine_ = &run.machine();
  frames_ = &run.frames();
  rewindable_ = !run.writesInPlace();
  input_ = &run.liveInput();
  if (window_) window_->rebind(*machine_, *input_);
  const pc::Nanos to = run.options().startAt.value_or(0);
  rewound_ = true;
  stepping_ = stepDone_ = false;
  // Fast forward starts again, if its key is still held, with the next turn.
  fastForward_ = false;
  if (audio_) audio_->setSkipping(false);
  catchUpTo(to);
}

std::string InteractiveFrontEnd::position() const {
  pc::Nanos now = machine_->now();
  std::int64_t frame = frameNumber_ >= 0 ? frameNumber_ : pc::vga_timing::BeamAt(now).frame;
  return fmt::format("{:.3f} s, frame {}", static_cast<double>(now) / pc::kNanosPerSecond, frame);
}

std::string InteractiveFrontEnd::pausedMessage() const {
  return fmt::format("paused at {} (Alt+Pause resumes, Ctrl+F11 steps a frame)", position());
}

void InteractiveFrontEnd::openWindow() {
  std::string error;
  window_ =
      WindowFrontEnd::Open(*machine_, *input_, {title_, options_.scale, options_.aspect}, error);
  if (!window_) {
    windowFailed_ = true;
    std::fprintf(stderr, "%s: no window (%s); running without one\n", title_.c_str(),
                 error.c_str());
    return;
  }
  // The window starts where the wall clock is now; the run so far went at its own pace.
  pacer_.start(machine_->now());
  frameSink_ = frames_->add([this](const pc::Frame& frame) { showFrame(frame); });
  // The screenshot is of the window's picture: no second copy of every frame.
  captures_ = std::make_unique<HotkeyCaptures>(*machine_, *frames_, title_,
                                               [this] { return window_->shownFrame(); });
}

namespace {

// Whether the program has switched a sound card's output on: the DMA card's speaker or a
// transfer, a voice of the wavetable card. A card that is only looked for makes no sound.
bool SoundCardStarted(pc::Machine& machine) {
  if (const pc::SbDsp* sb = machine.dmaCard(); sb && (sb->speakerOn() || sb->playing()))
    return true;
  if (const pc::GusCard* gus = machine.wavetableCard()) {
    for (int v = 0; v < pc::GusCard::kVoices; ++v)
      if (gus->voice(v).running()) return true;
  }
  return false;
}

}  // namespace

void InteractiveFrontEnd::sayNoSoundDevice() {
  if (noAudioDevice_.empty()) return;
  say(fmt::format("no sound device ({}); running without sound", noAudioDevice_));
  noAudioDevice_.clear();
}

void InteractiveFrontEnd::say(const std::string& message) {
  if (window_)
    window_->say(message);
  else
    std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
}

void InteractiveFrontEnd::act(const std::vector<Hotkey>& hotkeys, pc::Nanos now) {
  for (Hotkey hotkey : hotkeys) {
    switch (hotkey) {
      case Hotkey::kScreenshot:
        say(captures_->screenshot());
        break;
      case Hotkey::kRecordSound:
        say(captures_->toggleSoundRecording(now));
        sayNoSoundDevice();
        break;
      case Hotkey::kRecordVideo:
        say(captures_->toggleVideoRecording());
        break;
      case Hotkey::kDumpState:
        say(captures_->dumpState());
        break;
      case Hotkey::kPause:
        paused_ = !paused_;
        stepping_ = stepDone_ = false;
        say(paused_ ? pausedMessage() : "resumed");
        break;
      case Hotkey::kStepFrame:
        // The next frame to be finished is shown whole, then the run stands still.
        stepping_ = true;
        stepDone_ = false;
        stepFrom_ = frameNumber_;
        paused_ = false;
        break;
      case Hotkey::kRewind: {
        if (!rewindable_) {
          say("no rewind: an output goes to standard output or a FIFO, which cannot be taken back");
          break;
        }
        constexpr pc::Nanos kBack = kRewindSeconds * pc::kNanosPerSecond;
        rewind_ = RewindRequest{std::max<pc::Nanos>(0, now - kBack), paused_};
        say(fmt::format("rewinding to {:.3f} s (the run replayed from its start)",
                        static_cast<double>(rewind_->to) / pc::kNanosPerSecond));
        // The program stops here; the run's driver replays a fresh one (host::Main).
        throw pc::MachineStop{WindowFrontEnd::kUserStopStatus};
      }
      default:
        break;
    }
  }
}

void InteractiveFrontEnd::standStill(pc::Nanos now) {
  if (audio_) audio_->setPaused(true);
  pacer_.pause();
  while (window_->minimised() || paused_) {
    act(window_->poll(100), now);
    if (terminal_) terminal_->poll(*input_);
  }
  pacer_.resume();
  if (audio_) audio_->setPaused(false);
}

void InteractiveFrontEnd::followFastForward(pc::Nanos now) {
  bool held = window_->fastForwardHeld();
  if (held == fastForward_) return;
  fastForward_ = held;
  // The sound cannot keep up: it is left out, and starts afresh at normal speed.
  if (audio_) audio_->setSkipping(held);
  if (!held) pacer_.start(now);
  say(held ? "fast forward (while Alt+F12 is held)" : "normal speed");
}

void InteractiveFrontEnd::showFrame(const pc::Frame& frame) {
  frameNumber_ = pc::vga_timing::BeamAt(frame.completedAt).frame;
  if (stepping_ && frameNumber_ > stepFrom_) {
    // The frame a step waited for is shown whatever the pace.
    stepDone_ = true;
    lastPresent_ = Pacer::Clock::now();
    window_->show(frame);
    return;
  }
  auto wall = Pacer::Clock::now();
  if (!realtime()) {
    // Running fast, frames come quicker than a screen shows them: the newest is shown at the
    // screen's pace.
    if (wall - lastPresent_ < kFastPresentInterval) {
      ++framesPassedOver_;
      return;
    }
  } else {
    // Catching up after a stall: the frames in between are not worth showing one by one.
    bool behind = pacer_.lag(machine_->now()) > 30 * pc::kNanosPerMilli;
    if (behind && wall - lastPresent_ < std::chrono::milliseconds(100)) {
      ++framesDropped_;
      return;
    }
    if (behind) ++framesLate_;
  }
  lastPresent_ = wall;
  window_->show(frame);
}

void InteractiveFrontEnd::takeTurn(pc::Nanos now) {
  // Stopping for a rewind: the program's exit procedures run unseen.
  if (rewind_) return;
  if (catchUpTo_) {
    if (now < *catchUpTo_) return;
    arrive(now);
  }
  if (!noAudioDevice_.empty() && SoundCardStarted(*machine_)) sayNoSoundDevice();
  auto wall = Pacer::Clock::now();
  if (terminal_ && wall - lastTerminalPoll_ >= kWindowPollInterval) {
    lastTerminalPoll_ = wall;
    terminal_->poll(*input_);
  }
  if (!window_ && !windowFailed_ && !machine_->vga().textMode()) openWindow();
  if (window_) {
    if (stepDone_) {
      stepping_ = stepDone_ = false;
      paused_ = true;
      say(pausedMessage());
    }
    if (wall - lastWindowPoll_ >= kWindowPollInterval) {
      lastWindowPoll_ = wall;
      if (window_->eventsMayWait()) act(window_->poll(), now);
    }
    showLateFrame();
    if (window_->minimised() || paused_) standStill(now);
    showLateFrame();
    followFastForward(now);
  }
}

void InteractiveFrontEnd::keepTime(pc::Nanos now) {
  if (rewind_ || catchUpTo_ || !realtime()) return;
  if (!window_ && !terminal_) return pacer_.paceByFrames(now, kTurnInterval);
  if (!window_) {
    // What is typed meanwhile is taken at once, and the wait goes on to its end.
    return pacer_.paceByFrames(now, kTurnInterval, [this](std::chrono::nanoseconds wait) {
      const auto until = Pacer::Clock::now() + wait;
      for (auto left = wait; left > std::chrono::nanoseconds::zero();
           left = until - Pacer::Clock::now()) {
        bool typed = terminal_->wait(left);
        lastTerminalPoll_ = Pacer::Clock::now();
        if (!typed) return;
        // Readable with nothing to read: the terminal is gone, and the wait is a sleep.
        if (!terminal_->poll(*input_)) return std::this_thread::sleep_until(until);
      }
    });
  }
  // Waiting on the display's connection: what comes in the meantime is taken at once, and the
  // wait goes on to its end (the machine has the input; the next frame shows it when due). The
  // connection is watched throughout, so the turns up to the next wait need not look at it.
  pacer_.paceByFrames(now, kTurnInterval, [this, now](std::chrono::nanoseconds wait) {
    const auto until = Pacer::Clock::now() + wait;
    bool look = window_->holdsInput();
    for (;;) {
      if (!look) {
        auto left = until - Pacer::Clock::now();
        look = left > std::chrono::nanoseconds::zero() && window_->waitForEvents(left);
        lastWindowPoll_ = Pacer::Clock::now();
        if (!look) return;
      }
      act(window_->poll(), now);
      look = false;
      // A hotkey that stops the run's clock (pause, minimising) is seen at the next turn.
      if (paused_ || window_->minimised() || window_->fastForwardHeld()) return;
    }
  });
}

}  // namespace host
