#include "host/frontends/interactive_front_end.h"

#include <fmt/format.h>

#include <cstdio>
#include <thread>

#include "pc/core/dma_controller.h"
#include "pc/sound/gus_card.h"
#include "pc/sound/sb_dsp.h"

namespace host {

InteractiveFrontEnd::InteractiveFrontEnd(pc::Machine& machine, const HostOptions& options,
                                         std::string title, bool terminalKeys, FrameSinks& frames)
    : machine_(machine), options_(options), title_(std::move(title)), frames_(frames) {
  if (terminalKeys) terminal_ = TerminalFrontEnd::Open();
  // As fast as possible, the sound could not keep up with the wall clock: it is left out.
  if (!options_.fast) {
    std::string error;
    audio_ = AudioDevice::Open(error, machine_.audio().outputRate());
    if (audio_) {
      audioSink_ = machine_.audio().addSink(audio_.get());
    } else {
      noAudioDevice_ = error.empty() ? "no reason given" : error;
      if (!options_.recordAudio.empty()) sayNoSoundDevice();
    }
  }
  if (audio_ && !machine_.audio().started()) machine_.audio().start(machine_.now());
  pacer_.start(machine_.now());
}

void InteractiveFrontEnd::finish() {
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

void InteractiveFrontEnd::openWindow() {
  std::string error;
  window_ = WindowFrontEnd::Open(machine_, {title_, options_.scale, options_.aspect}, error);
  if (!window_) {
    windowFailed_ = true;
    std::fprintf(stderr, "%s: no window (%s); running without one\n", title_.c_str(),
                 error.c_str());
    return;
  }
  // The window starts where the wall clock is now; the run so far went at its own pace.
  pacer_.start(machine_.now());
  frameSink_ = frames_.add([this](const pc::Frame& frame) { showFrame(frame); });
  // The screenshot is of the window's picture: no second copy of every frame.
  captures_ = std::make_unique<HotkeyCaptures>(machine_, frames_, title_,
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
        say(paused_ ? "paused (Alt+Pause resumes)" : "resumed");
        break;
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
    if (terminal_) terminal_->poll(machine_);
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
    bool behind = pacer_.lag(machine_.now()) > 30 * pc::kNanosPerMilli;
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
  if (!noAudioDevice_.empty() && SoundCardStarted(machine_)) sayNoSoundDevice();
  auto wall = Pacer::Clock::now();
  if (terminal_ && wall - lastTerminalPoll_ >= kWindowPollInterval) {
    lastTerminalPoll_ = wall;
    terminal_->poll(machine_);
  }
  if (!window_ && !windowFailed_ && !machine_.vga().textMode()) openWindow();
  if (window_) {
    if (wall - lastWindowPoll_ >= kWindowPollInterval) {
      lastWindowPoll_ = wall;
      if (window_->eventsMayWait()) act(window_->poll(), now);
    }
    if (window_->minimised() || paused_) standStill(now);
    followFastForward(now);
  }
}

void InteractiveFrontEnd::keepTime(pc::Nanos now) {
  if (!realtime()) return;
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
        if (!terminal_->poll(machine_)) return std::this_thread::sleep_until(until);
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
