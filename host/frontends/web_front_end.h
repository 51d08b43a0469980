#pragma once
// The page's front end (WebAssembly): the VGA's frames to the page's canvas, the page's keys,
// mouse and buttons into the machine, the mixer's sound to Web Audio. Virtual time follows the
// sound the page has queued (the wall clock while the page's sound is not running), by the
// pacer's one rule; the run yields to the browser while it waits, stands still while the tab is
// hidden, and runs as fast as it can with --fast.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/capture/frame_sinks.h"
#include "host/capture/hotkey_captures.h"
#include "host/frontends/front_end.h"
#include "host/frontends/pacer.h"
#include "host/input/input_log.h"
#include "host/input/key_delivery.h"
#include "host/input/live_input.h"
#include "host/run/options.h"
#include "pc/machine.h"
#include "pc/sound/audio_mixer.h"

namespace host {

class WebFrontEnd final : public FrontEnd, public pc::AudioSink {
 public:
  // How often (virtual time) the host looks at its input and the clock.
  static constexpr pc::Nanos kTurnInterval = pc::kNanosPerMilli;
  // The page's stop button ends the run with this status, like closing the window.
  static constexpr int kUserStopStatus = 130;

  WebFrontEnd(pc::Machine& machine, LiveInput& input, const InputLog& inputLog,
              const HostOptions& options, std::string title, FrameSinks& frames);
  ~WebFrontEnd() override;
  WebFrontEnd(const WebFrontEnd&) = delete;
  WebFrontEnd& operator=(const WebFrontEnd&) = delete;

  pc::Nanos turnInterval() const override { return kTurnInterval; }
  void takeTurn(pc::Nanos now) override;
  void keepTime(pc::Nanos now) override;
  void finish() override;

  void writeAudio(std::span<const float> interleavedStereo) override;

 private:
  void takeInput(pc::Nanos now);
  void standStill();
  void flushSound();
  void yieldFor(std::chrono::nanoseconds wait);
  void say(const std::string& message);

  void saveInput();

  pc::Machine& machine_;
  LiveInput& input_;
  const InputLog& inputLog_;
  const HostOptions& options_;
  std::string title_;
  std::unique_ptr<HotkeyCaptures> captures_;
  Pacer pacer_;
  Pacer::Clock::time_point lastYield_{};
  bool sound_ = false;               // the machine's sound goes to the page
  std::uint64_t shownSerial_ = 0;    // of the frame the page was last handed (0: none yet)
  pc::Nanos changedAt_ = 0;          // when that frame was complete
  int mouseWanted_ = -1;             // as the page was last told (-1: not yet)
  bool screenshotAsked_ = false;     // by the page's button: of the next frame
  const pc::Frame* shot_ = nullptr;  // that frame, while it is saved
  // Sound not yet handed to the page: it goes in blocks of a few ms, and always before the run
  // yields, so the page never waits for sound that the run holds.
  std::vector<float> pendingSound_;
  // Keys held down in the machine, by the page's row, with the modifier each went down with.
  std::map<int, HeldKeys> held_;
  // Last, so that they go first: nothing calls in once the parts above are gone.
  pc::Registration audioSink_;
  pc::Registration frameSink_;
};

}  // namespace host
