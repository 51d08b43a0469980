/*
 * Keeps the window's hotkeys in one table, which HotkeyFor searches for a key press and HotkeyHelp
 * prints, so a key changed in a row must have its text changed in the same row.
 */
#include "host/frontends/hotkeys.h"

#include <fmt/format.h>

#include <array>

namespace host {

namespace {

// One hotkey: `key` or `alsoKey` with exactly the `ctrl` and `alt` states given. `keys` and
// `meaning` serve the help text alone and are not checked against the other fields.
struct HotkeyRow {
  Hotkey hotkey;
  SDL_Scancode key;
  SDL_Scancode alsoKey;  // the keypad's Enter for Alt+Enter
  bool ctrl;
  bool alt;
  const char* keys;
  const char* meaning;
};

// The keys users of DOS emulators with capture know, except that video is not on Ctrl+Alt+F5:
// X servers and Linux consoles keep Ctrl+Alt+Fn for switching consoles. Rewind sits beside fast
// forward (Alt+F11, Alt+F12), the frame step with the other Ctrl+Fn keys.
constexpr std::array kHotkeys = std::to_array<HotkeyRow>({
    {Hotkey::kScreenshot, SDL_SCANCODE_F5, SDL_SCANCODE_UNKNOWN, true, false, "Ctrl+F5",
     "save the picture as PROGRAM-DATE-TIME.png in the current folder"},
    {Hotkey::kRecordVideo, SDL_SCANCODE_F7, SDL_SCANCODE_UNKNOWN, true, false, "Ctrl+F7",
     "start or stop recording video (PROGRAM-DATE-TIME.y4m)"},
    {Hotkey::kRecordSound, SDL_SCANCODE_F6, SDL_SCANCODE_UNKNOWN, true, false, "Ctrl+F6",
     "start or stop recording sound (PROGRAM-DATE-TIME.wav)"},
    {Hotkey::kDumpState, SDL_SCANCODE_F8, SDL_SCANCODE_UNKNOWN, true, false, "Ctrl+F8",
     "write the machine's state into the folder PROGRAM-DATE-TIME.state (as --dump-state)"},
    {Hotkey::kPause, SDL_SCANCODE_PAUSE, SDL_SCANCODE_UNKNOWN, false, true, "Alt+Pause",
     "pause or resume the run"},
    {Hotkey::kStepFrame, SDL_SCANCODE_F11, SDL_SCANCODE_UNKNOWN, true, false, "Ctrl+F11",
     "paused: run one frame and pause again; running: pause at the end of this frame"},
    {Hotkey::kRewind, SDL_SCANCODE_F11, SDL_SCANCODE_UNKNOWN, false, true, "Alt+F11",
     "rewind 5 seconds (the run replayed from its start; paused stays paused)"},
    {Hotkey::kFastForward, kFastForwardKey, SDL_SCANCODE_UNKNOWN, false, true, "Alt+F12",
     "fast forward while held"},
    {Hotkey::kEndRun, SDL_SCANCODE_F9, SDL_SCANCODE_UNKNOWN, true, false, "Ctrl+F9",
     "end the run (exit status 130), as closing the window does"},
    {Hotkey::kReleaseMouse, SDL_SCANCODE_F10, SDL_SCANCODE_UNKNOWN, true, false, "Ctrl+F10",
     "release the mouse"},
    {Hotkey::kFullScreen, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, false, true, "Alt+Enter",
     "full screen on or off"},
});

}  // namespace

// Goes through the table in order and returns the first match. Both modifiers must agree, not just
// the wanted one: F11 with Ctrl steps a frame, with Alt rewinds, and with both or neither is no
// hotkey.
std::optional<Hotkey> HotkeyFor(SDL_Scancode key, Uint16 modifiers) {
  // Either the left or the right key counts.
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  for (const HotkeyRow& row : kHotkeys) {
    // Rows without a second key hold SDL_SCANCODE_UNKNOWN in `alsoKey`; without the first test, an
    // unknown key pressed with Ctrl would match the first row and save a screenshot.
    if (key != SDL_SCANCODE_UNKNOWN && (key == row.key || key == row.alsoKey) && ctrl == row.ctrl &&
        alt == row.alt)
      return row.hotkey;
  }
  return std::nullopt;
}

std::string HotkeyHelp() {
  std::string text;
  // Key names are padded to 12 columns to line the meanings up: "Ctrl+F5" gets five spaces more. A
  // longer name would push its meaning to the right.
  for (const HotkeyRow& row : kHotkeys) text += fmt::format("  {:<12} {}\n", row.keys, row.meaning);
  return text;
}

}  // namespace host
