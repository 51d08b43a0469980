#pragma once
// The window's own keys: they act on the run and never reach the program. One table serves the
// window and the help text.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <optional>
#include <string>

namespace host {

enum class Hotkey {
  kScreenshot,
  kRecordVideo,
  kRecordSound,
  kDumpState,
  kPause,
  kStepFrame,
  kRewind,
  kFastForward,  // while held
  kEndRun,
  kReleaseMouse,
  kFullScreen,
};

// The hotkey that `key` with exactly these Ctrl and Alt states (Shift does not matter) is.
std::optional<Hotkey> HotkeyFor(SDL_Scancode key, Uint16 modifiers);
// How far Alt+F11 goes back.
inline constexpr int kRewindSeconds = 5;
// The key whose release ends fast forward.
inline constexpr SDL_Scancode kFastForwardKey = SDL_SCANCODE_F12;

// The table as help text, one "  KEYS  what it does" line each.
std::string HotkeyHelp();

}  // namespace host
