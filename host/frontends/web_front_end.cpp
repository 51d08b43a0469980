#include "host/frontends/web_front_end.h"

#include <emscripten.h>

#include <cstdio>

#include "host/capture/capture_names.h"
#include "host/frontends/headless.h"
#include "host/input/key_delivery.h"
#include "host/input/key_table.h"
#include "host/run/run.h"

namespace host {

// The page's side: the object the page hands to the module as Module.page (web/page.js).
// clang-format off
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

enum InputKind { kNone, kKey, kMoveTo, kMoveBy, kPress, kRelease, kPageButton, kKeyUp };

// Sound the page keeps queued ahead of what it plays: enough to ride out a slow frame, small
// enough that a key's effect is heard at once.
constexpr pc::Nanos kSoundAhead = 64 * pc::kNanosPerMilli;
// While the picture stays the same, where the pacer would have the run wait a few ms it waits
// this much longer: the run then wakes about once per display refresh rather than four times,
// and each wake-up costs the page a hand-over of sound and the program's stack unwound and
// rewound (the sound queued swings between about 52 and 68 ms). A moving picture keeps the
// short waits, which give each refresh a frame of its own.
constexpr std::chrono::milliseconds kSleepPast{12};
// The picture stays the same once no frame has changed for this long.
constexpr pc::Nanos kStillAfter = 100 * pc::kNanosPerMilli;
// The sound goes to the page in blocks of this length (or shorter, before the run yields).
constexpr double kSoundBlockMs = 20;
// Running behind (or fast), the page still gets a turn this often.
constexpr std::chrono::milliseconds kYieldEvery{15};

}  // namespace

WebFrontEnd::WebFrontEnd(pc::Machine& machine, LiveInput& input, const InputLog& inputLog,
                         const HostOptions& options, std::string title, FrameSinks& frames)
    : machine_(machine),
      input_(input),
      inputLog_(inputLog),
      options_(options),
      title_(std::move(title)) {
  // As fast as possible, the sound could not keep up with the page's clock: it is left out.
  sound_ = !options_.fast;
  if (sound_) audioSink_ = machine_.audio().addSink(this);
  // The page draws a frame only when its picture changed (a text screen stays the same for
  // seconds), which the scan-out's serial says without a look at the pixels.
  frameSink_ = frames.add([this](const pc::Frame& frame) {
    if (screenshotAsked_) {
      screenshotAsked_ = false;
      shot_ = &frame;
      say(captures_->screenshot());
      shot_ = nullptr;
    }
    if (frame.serial == shownSerial_) return;
    shownSerial_ = frame.serial;
    changedAt_ = frame.completedAt;
    page_show_frame(frame.rgb.data(), frame.width, frame.height);
  });
  // The page's screenshot is of the frame that completes after the button, so that no frame is
  // copied on the way in case one is asked for.
  captures_ = std::make_unique<HotkeyCaptures>(machine_, frames, title_,
                                               [this]() -> const pc::Frame* { return shot_; });
  if (sound_ && !machine_.audio().started()) machine_.audio().start(machine_.now());
  lastYield_ = Pacer::Clock::now();
  pacer_.start(machine_.now());
}

WebFrontEnd::~WebFrontEnd() {
  page_set_mouse_wanted(0);
}

void WebFrontEnd::finish() {
  flushSound();
  if (captures_ && screenshotAsked_) say(captures_->screenshot());  // no frame came: says so
  if (captures_) {
    for (const std::string& message : captures_->finish()) say(message);
  }
  captures_.reset();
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

void WebFrontEnd::yieldFor(std::chrono::nanoseconds wait) {
  flushSound();
  emscripten_sleep(
      static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
  lastYield_ = Pacer::Clock::now();
}

void WebFrontEnd::say(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
  page_say(message.c_str());
}

void WebFrontEnd::takeInput(pc::Nanos now) {
  // Told when it changes, not at every turn.
  int mouseWanted = machine_.mouse().handlerInstalled() ? 1 : 0;
  if (mouseWanted != mouseWanted_) page_set_mouse_wanted(mouseWanted);
  mouseWanted_ = mouseWanted;
  int e[4] = {};
  while (page_next_input(e)) {
    switch (e[0]) {
      case kKey:
        // Down now, up at the page's keyup: a key held in the page is held in the machine;
        // the browser's key repeat sends the make codes again.
        if (auto key = BiosKeyForRow(e[1], static_cast<Uint16>(e[2]))) {
          if (auto keys = HoldKeys(*key, &kKeyTable[static_cast<std::size_t>(e[1])])) {
            if (keys->modifier) input_.keyDown(*keys->modifier);
            input_.keyDown(*keys->key);
            held_[e[1]] = *keys;
          }
        }
        break;
      case kKeyUp:
        if (auto it = held_.find(e[1]); it != held_.end()) {
          input_.keyUp(*it->second.key);
          if (it->second.modifier) input_.keyUp(*it->second.modifier);
          held_.erase(it);
        }
        break;
      case kMoveTo:
        input_.mouse({pc::MouseInput::Kind::MoveTo, e[1], e[2], 0});
        break;
      case kMoveBy:
        input_.mouse({pc::MouseInput::Kind::MoveBy, e[1], e[2], 0});
        break;
      case kPress:
      case kRelease: {
        pc::MouseInput in;
        in.kind = e[0] == kPress ? pc::MouseInput::Kind::Press : pc::MouseInput::Kind::Release;
        in.button = e[1];
        input_.mouse(in);
        // A program that polls the buttons sees a click only if it runs between the press and
        // the release: what follows a button waits for the next look.
        return;
      }
      case kPageButton:  // 0 screenshot, 1 sound recording (as the window's hotkeys), 2 input
        if (e[1] == 0) screenshotAsked_ = true;
        if (e[1] == 1) say(captures_->toggleSoundRecording(now));
        if (e[1] == 2) saveInput();
        break;
      default:
        break;
    }
  }
}

// The input so far as a script, for the page to offer: --script replays the run up to here.
void WebFrontEnd::saveInput() {
  std::string name = CaptureName(title_, "txt", std::time(nullptr));
  try {
    std::string text = ScriptText(inputLog_.events(), title_);
    outfile::WriteWhole(name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    say("input saved as " + name);
  } catch (const outfile::Error& e) {
    say(std::string("input not saved: ") + e.what());
  }
}

void WebFrontEnd::standStill() {
  while (page_hidden() && !page_stop_asked()) yieldFor(std::chrono::milliseconds(100));
  // The clock starts again where the run stood.
  pacer_.start(machine_.now());
}

void WebFrontEnd::takeTurn(pc::Nanos now) {
  if (page_stop_asked()) throw pc::MachineStop{kUserStopStatus};
  if (page_hidden()) standStill();
  takeInput(now);
}

void WebFrontEnd::keepTime(pc::Nanos now) {
  bool still = now - changedAt_ >= kStillAfter;
  auto yield = [this, still](std::chrono::nanoseconds wait) {
    yieldFor(still ? wait + kSleepPast : wait);
  };
  auto yielded = lastYield_;
  double soundMs = sound_ ? page_sound_queued_ms() : -1;
  if (options_.fast) {
    // As fast as it goes: only the page's turns.
  } else if (soundMs >= 0) {
    // The page plays the sound: it is the clock.
    auto queued = static_cast<pc::Nanos>(soundMs * pc::kNanosPerMilli) +
                  static_cast<pc::Nanos>(pendingSound_.size() / 2) * pc::kNanosPerSecond /
                      machine_.audio().outputRate();
    pacer_.paceBy(kSoundAhead - queued, yield);
  } else {
    pacer_.pace(now, yield);
  }
  if (lastYield_ == yielded && Pacer::Clock::now() - lastYield_ >= kYieldEvery)
    yieldFor(std::chrono::nanoseconds(0));
}

// The page's build has two front ends: the page, and headless for the page's tests.
std::string FrontEndUnavailable(const HostOptions&, const std::string&) {
  return {};
}

std::unique_ptr<FrontEnd> OpenFrontEnd(Run& run) {
  if (run.options().headless)
    return std::make_unique<HeadlessFrontEnd>(run.machine(), run.options(), run.name());
  return std::make_unique<WebFrontEnd>(run.machine(), run.liveInput(), run.inputLog(),
                                       run.options(), run.name(), run.frames());
}

}  // namespace host
