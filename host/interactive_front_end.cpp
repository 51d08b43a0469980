/*
 * Ties a running machine to terminal, window, sound device and wall clock through one periodic
 * hook. Each tick takes input, opens the window when a graphics mode is first seen, renders sound
 * up to the present and then waits for the wall clock if the run is in real time. Pictures take a
 * separate path: once the window is open, the frame sink hands them to showFrame.
 */
#include "host/interactive_front_end.h"

#include <cstdio>

namespace host {

InteractiveFrontEnd::InteractiveFrontEnd(pc::Machine& machine, const HostOptions& options,
                                         std::string title, bool terminalKeys, FrameSinks& frames)
    : machine_(machine), options_(options), title_(std::move(title)), frames_(frames) {
  if (terminalKeys) terminal_ = TerminalFrontEnd::Open();
  std::string error;
  audio_ = AudioDevice::Open(error, machine_.audio().outputRate());
  if (audio_) {
    audioSink_ = machine_.audio().addSink(audio_.get());
  } else if (options_.verbose) {
    std::fprintf(stderr, "%s: no sound output: %s\n", title_.c_str(), error.c_str());
  }
  pacer_.start(machine_.now());
  hook_ = machine_.setHostHook(kHookInterval, [this](pc::Nanos now) { tick(now); });
}

// The hook and the frame sink go first, so neither a tick nor a frame can arrive while the totals
// are printed.
InteractiveFrontEnd::~InteractiveFrontEnd() {
  hook_.release();
  frameSink_.release();
  if (window_ && options_.verbose)
    std::fprintf(stderr, "%s: window: %llu frames shown\n", title_.c_str(),
                 static_cast<unsigned long long>(window_->framesShown()));
  if (audio_) {
    audioSink_.release();
    if (options_.verbose)
      std::fprintf(stderr, "%s: sound: %d underrun(s)\n", title_.c_str(), audio_->underruns());
  }
}

void InteractiveFrontEnd::openWindow() {
  std::string error;
  window_ = WindowFrontEnd::Open(machine_, {title_, options_.scale, options_.aspect}, error);
  if (!window_) {
    // Remembered so that tick does not try again at each hook interval; the run goes on without a
    // window.
    windowFailed_ = true;
    if (options_.verbose)
      std::fprintf(stderr, "%s: no window (%s): running headless\n", title_.c_str(), error.c_str());
    return;
  }
  // The window starts where the wall clock is now; the run so far went at its own pace.
  pacer_.start(machine_.now());
  frameSink_ = frames_.add([this](const pc::Frame& frame) { showFrame(frame); });
}

void InteractiveFrontEnd::showFrame(const pc::Frame& frame) {
  // Catching up after a stall: the frames in between are not worth showing one by one.
  auto wall = RealTimePacer::Clock::now();
  bool behind = pacer_.lag(machine_.now()) > 30 * pc::kNanosPerMilli;
  // More than 30 ms behind, at most one frame per 100 ms of wall time is shown: after one at 0 ms,
  // those at 14 and 28 ms are skipped.
  if (behind && wall - lastPresent_ < std::chrono::milliseconds(100)) return;
  lastPresent_ = wall;
  window_->show(frame);
}

void InteractiveFrontEnd::tick(pc::Nanos now) {
  if (terminal_) terminal_->poll(machine_);
  // A window once opened stays when the program returns to text mode, since nothing here resets
  // it.
  if (!window_ && !windowFailed_ && !machine_.vga().textMode()) openWindow();
  if (window_) {
    window_->poll();
    if (window_->minimised()) {
      // Minimised: the run stands still, and so does the sound.
      if (audio_) audio_->setPaused(true);
      pacer_.pause();
      window_->waitWhileMinimised();
      pacer_.resume();
      if (audio_) audio_->setPaused(false);
    }
  }
  if (machine_.audio().started()) machine_.audio().renderUpTo(now);
  if (realtime()) pacer_.pace(now);
}

}  // namespace host
