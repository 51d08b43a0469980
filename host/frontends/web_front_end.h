#pragma once
// The page's front end (WebAssembly): the VGA's frames to the page's canvas, the page's keys,
// mouse and buttons into the machine, the mixer's sound to Web Audio. Virtual time follows the
// sound the page has queued (the wall clock while the page's sound is not running); the run
// yields to the browser while it waits, stands still while the tab is hidden, and runs as fast
// as it can with --fast. As in the window, everything happens in the machine's host hook, at
// interrupt points, so the program sees the same machine as in a headless run.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/capture/frame_sinks.h"
#include "host/capture/hotkey_captures.h"
#include "host/run/options.h"
#include "pc/machine.h"
#include "pc/sound/audio_mixer.h"

namespace host {

class WebFrontEnd final : public pc::AudioSink {
 public:
  // How often (virtual time) the host looks at its input and the clock.
  static constexpr pc::Nanos kHookInterval = pc::kNanosPerMilli;
  // The page's stop button ends the run with this status, like closing the window.
  static constexpr int kUserStopStatus = 130;

  WebFrontEnd(pc::Machine& machine, const HostOptions& options, std::string title,
              FrameSinks& frames);
  ~WebFrontEnd() override;
  WebFrontEnd(const WebFrontEnd&) = delete;
  WebFrontEnd& operator=(const WebFrontEnd&) = delete;

  void writeAudio(std::span<const float> interleavedStereo) override;

 private:
  void tick(pc::Nanos now);
  void takeInput(pc::Nanos now);
  void pace(pc::Nanos now);
  void standStill();
  void flushSound();
  void yieldFor(double ms);
  void say(const std::string& message);

  pc::Machine& machine_;
  const HostOptions& options_;
  std::string title_;
  std::unique_ptr<HotkeyCaptures> captures_;
  double wallStartMs_ = 0;  // the page's clock when virtual time was `virtualStart_`
  pc::Nanos virtualStart_ = 0;
  double lastYieldMs_ = 0;
  bool sound_ = false;  // the machine's sound goes to the page
  // Sound not yet handed to the page: it goes in blocks of a few ms, and always before the run
  // yields, so the page never waits for sound that the run holds.
  std::vector<float> pendingSound_;
  // Last, so that they go first: nothing calls in once the parts above are gone.
  pc::Registration audioSink_;
  pc::Registration frameSink_;
  pc::Registration hook_;
};

}  // namespace host
