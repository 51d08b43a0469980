#pragma once
// The host's keys as the BIOS keyboard reports them (scan code and ASCII code, US layout),
// from the one table in keys.def: the window's keys by position (SDL scancodes, as a PC
// keyboard sends them), the page's by the row its table gives (page_keys.cmake), a script's by
// name (key_names.h), the terminal's by byte and escape sequence (terminal_keys.h).
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/bios/bios_keyboard.h"

namespace host {

enum class KeyGroup {
  kLetter,    // Shift and Caps Lock choose the case; Ctrl gives the control code
  kSymbol,    // digits and punctuation: Shift chooses
  kFixed,     // Space, Enter, Esc, Backspace, Tab and the keypad's own operator keys
  kFunction,  // F1-F10: ASCII 0; Shift moves the scan code up by 19h
  kCursor,    // arrows and the grey block: ASCII 0
  kKeypad,    // keypad digits and point: a digit with Num Lock, a cursor key without
  kNone,      // reported by the BIOS only through its shift states, if at all
};

struct KeyRow {
  SDL_Scancode sdl;
  KeyGroup group;
  std::uint8_t scan;
  char plain;
  char shifted;
  std::string_view name;      // a script's name for it, empty for a character
  std::string_view terminal;  // escape sequences after the Esc, separated by spaces
};

inline constexpr auto kKeyTable = std::to_array<KeyRow>({
#define KEY(sdl, dom, group, scan, plain, shifted, name, terminal) \
  {SDL_SCANCODE_##sdl, KeyGroup::group, scan, plain, shifted, name, terminal},
#include "host/input/keys.def"
#undef KEY
});

// What a row gives with these modifiers (SDL's KMOD_* bits, which the page sends too); nothing
// for keys the BIOS does not report on their own (Shift, Ctrl, Alt, locks) and for keys outside
// the PC keyboard.
std::optional<pc::KeyStroke> BiosKeyFor(const KeyRow& row, Uint16 modifiers);
std::optional<pc::KeyStroke> BiosKeyFor(SDL_Scancode key, Uint16 modifiers);
// The window's key's row; null for a key outside the table.
const KeyRow* KeyRowFor(SDL_Scancode key);
// The page's keys: a row of the table by its index, nothing for one outside it.
std::optional<pc::KeyStroke> BiosKeyForRow(int row, Uint16 modifiers);

}  // namespace host
