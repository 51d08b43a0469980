#include "host/frontends/web_front_end.h"

#include <emscripten.h>

#include <cstdio>

#include "host/input/key_table.h"

namespace host {

// The page's side: the object the page hands to the module as Module.page (web/page.js).
// clang-format off
EM_JS(double, page_now, (), { return performance.now(); });
EM_JS(void, page_show_frame, (const std::uint8_t* rgb, int width, int height), {
  Module.page.showFrame(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
});
EM_JS(void, page_queue_sound, (const float* samples, int count), {
  Module.page.queueSound(HEAPF32.slice(samples >> 2, (samples >> 2) + count));
});
EM_JS(double, page_sound_queued_ms, (), { return Module.page.soundQueuedMs(); });
EM_JS(int, page_hidden, (), { return Module.page.hidden() ? 1 : 0; });
EM_JS(int, page_stop_asked, (), { return Module.page.stopAsked() ? 1 : 0; });
EM_JS(void, page_set_mouse_wanted, (int wanted), { Module.page.setMouseWanted(!!wanted); });
EM_JS(void, page_say, (const char* text), { Module.page.say(UTF8ToString(text)); });
// The next input event into out[0..4]: kind (0 none, 1 key, 2 mouse move to, 3 mouse move by,
// 4 button press, 5 button release, 6 page button), then its values (a key: its row of the key
// table, page_keys.js, and SDL's modifier bits).
EM_JS(int, page_next_input, (int* out), {
  const e = Module.page.nextInput();
  if (!e) return 0;
  for (let i = 0; i < 4; i++) HEAP32[(out >> 2) + i] = e[i] | 0;
  return 1;
});
// clang-format on

namespace {

enum InputKind { kNone, kKey, kMoveTo, kMoveBy, kPress, kRelease, kPageButton };

// Sound the page keeps queued ahead of what it plays: enough to ride out a slow frame, small
// enough that a key's effect is heard at once.
constexpr double kSoundAheadMs = 60;
// The sound goes to the page in blocks of this length (or shorter, before the run yields).
constexpr double kSoundBlockMs = 10;
// Running behind (or fast), the page still gets a turn this often.
constexpr double kYieldEveryMs = 15;
// Further behind than this, the run does not try to catch up: the clock starts again from now.
constexpr double kGiveUpBehindMs = 250;

}  // namespace

WebFrontEnd::WebFrontEnd(pc::Machine& machine, const HostOptions& options, std::string title,
                         FrameSinks& frames)
    : machine_(machine), options_(options), title_(std::move(title)) {
  // As fast as possible, the sound could not keep up with the page's clock: it is left out.
  sound_ = !options_.fast;
  if (sound_) audioSink_ = machine_.audio().addSink(this);
  frameSink_ = frames.add(
      [](const pc::Frame& frame) { page_show_frame(frame.rgb.data(), frame.width, frame.height); });
  captures_ = std::make_unique<HotkeyCaptures>(machine_, frames, title_);
  wallStartMs_ = lastYieldMs_ = page_now();
  virtualStart_ = machine_.now();
  hook_ = machine_.setHostHook(kHookInterval, [this](pc::Nanos now) { tick(now); });
}

WebFrontEnd::~WebFrontEnd() {
  hook_.release();
  flushSound();
  if (captures_) {
    for (const std::string& message : captures_->finish()) say(message);
  }
  page_set_mouse_wanted(0);
}

void WebFrontEnd::writeAudio(std::span<const float> interleavedStereo) {
  pendingSound_.insert(pendingSound_.end(), interleavedStereo.begin(), interleavedStereo.end());
  double blockSamples = 2 * machine_.audio().outputRate() * kSoundBlockMs / 1000;
  if (static_cast<double>(pendingSound_.size()) >= blockSamples) flushSound();
}

void WebFrontEnd::flushSound() {
  if (pendingSound_.empty()) return;
  page_queue_sound(pendingSound_.data(), static_cast<int>(pendingSound_.size()));
  pendingSound_.clear();
}

void WebFrontEnd::yieldFor(double ms) {
  flushSound();
  emscripten_sleep(static_cast<unsigned>(ms));
  lastYieldMs_ = page_now();
}

void WebFrontEnd::say(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
  page_say(message.c_str());
}

void WebFrontEnd::takeInput(pc::Nanos now) {
  page_set_mouse_wanted(machine_.mouse().handlerInstalled() ? 1 : 0);
  int e[4] = {};
  while (page_next_input(e)) {
    switch (e[0]) {
      case kKey:
        if (auto key = BiosKeyForRow(e[1], static_cast<Uint16>(e[2])))
          machine_.keyboard().push(*key);
        break;
      case kMoveTo:
        machine_.mouseInput({pc::MouseInput::Kind::MoveTo, e[1], e[2], 0});
        break;
      case kMoveBy:
        machine_.mouseInput({pc::MouseInput::Kind::MoveBy, e[1], e[2], 0});
        break;
      case kPress:
      case kRelease: {
        pc::MouseInput in;
        in.kind = e[0] == kPress ? pc::MouseInput::Kind::Press : pc::MouseInput::Kind::Release;
        in.button = e[1];
        machine_.mouseInput(in);
        // A program that polls the buttons sees a click only if it runs between the press and
        // the release: what follows a button waits for the next look.
        return;
      }
      case kPageButton:  // what the window's hotkeys do: 0 screenshot, 1 sound recording
        if (e[1] == 0) say(captures_->screenshot());
        if (e[1] == 1) say(captures_->toggleSoundRecording(now));
        break;
      default:
        break;
    }
  }
}

void WebFrontEnd::standStill() {
  while (page_hidden() && !page_stop_asked()) yieldFor(100);
  // The clock starts again where the run stood.
  wallStartMs_ = page_now();
  virtualStart_ = machine_.now();
}

void WebFrontEnd::pace(pc::Nanos now) {
  double wall = page_now();
  double ahead = 0;
  double soundMs = sound_ ? page_sound_queued_ms() : -1;
  if (options_.fast) {
    ahead = 0;
  } else if (soundMs >= 0) {
    // The page plays the sound: it is the clock.
    double pendingMs =
        static_cast<double>(pendingSound_.size() / 2) * 1000 / machine_.audio().outputRate();
    ahead = soundMs + pendingMs - kSoundAheadMs;
  } else {
    double virtualMs = static_cast<double>(now - virtualStart_) / pc::kNanosPerMilli;
    ahead = virtualMs - (wall - wallStartMs_);
    if (ahead < -kGiveUpBehindMs) {
      wallStartMs_ = wall;
      virtualStart_ = now;
      ahead = 0;
    }
  }
  if (ahead >= 1) {
    yieldFor(ahead);
  } else if (wall - lastYieldMs_ >= kYieldEveryMs) {
    yieldFor(0);
  }
}

void WebFrontEnd::tick(pc::Nanos now) {
  if (page_stop_asked()) throw pc::MachineStop{kUserStopStatus};
  if (page_hidden()) standStill();
  takeInput(now);
  if (machine_.audio().started()) machine_.audio().renderUpTo(now);
  pace(now);
}

}  // namespace host
