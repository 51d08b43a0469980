/*
 * Turns an SDL key position and modifier state into the scan code and ASCII pair a PC BIOS would
 * report. One table gives each key's codes and its group, and the group picks the modifier rule in
 * BiosKeyFor. Control codes and shifted function keys are computed rather than listed. The lookup
 * keeps no state, so the result depends on the two arguments alone.
 */
#include "host/sdl_keymap.h"

#include <array>

namespace host {

namespace {

// The group decides which modifiers count for a key. A new group needs its own case in BiosKeyFor:
// without one its rows match, but the search runs on and reports nothing.
enum class Group {
  kLetter,    // Shift and Caps Lock choose the case; Ctrl gives the control code
  kSymbol,    // digits and punctuation: Shift chooses
  kFixed,     // Enter, Esc, Backspace, Tab, Space and the keypad's own operator keys
  kFunction,  // F1-F10: ASCII 0; Shift moves the scan code up by 19h
  kCursor,    // arrows and the grey block: ASCII 0
  kKeypad,    // keypad digits and point: a digit with Num Lock, a cursor key without
};

// `plain` has two further uses: for letters it must be lower case, since the control code is
// computed from it, and for the keypad it is the Num Lock character. `shifted` is read only for
// the letter, symbol and fixed groups.
struct KeyRow {
  SDL_Scancode key;
  Group group;
  std::uint8_t scan;
  char plain;
  char shifted;
};

// The search stops at the first row for a key, so an SDL code should appear once. Scan codes may
// repeat: both Enter keys send 1Ch, and the grey arrows share theirs with the keypad.
// std::to_array takes the length from the list, so a new row needs no count changed. Keys without
// a row, such as F11, are not reported.
constexpr std::array kKeys = std::to_array<KeyRow>({
    {SDL_SCANCODE_A, Group::kLetter, 0x1E, 'a', 'A'},
    {SDL_SCANCODE_B, Group::kLetter, 0x30, 'b', 'B'},
    {SDL_SCANCODE_C, Group::kLetter, 0x2E, 'c', 'C'},
    {SDL_SCANCODE_D, Group::kLetter, 0x20, 'd', 'D'},
    {SDL_SCANCODE_E, Group::kLetter, 0x12, 'e', 'E'},
    {SDL_SCANCODE_F, Group::kLetter, 0x21, 'f', 'F'},
    {SDL_SCANCODE_G, Group::kLetter, 0x22, 'g', 'G'},
    {SDL_SCANCODE_H, Group::kLetter, 0x23, 'h', 'H'},
    {SDL_SCANCODE_I, Group::kLetter, 0x17, 'i', 'I'},
    {SDL_SCANCODE_J, Group::kLetter, 0x24, 'j', 'J'},
    {SDL_SCANCODE_K, Group::kLetter, 0x25, 'k', 'K'},
    {SDL_SCANCODE_L, Group::kLetter, 0x26, 'l', 'L'},
    {SDL_SCANCODE_M, Group::kLetter, 0x32, 'm', 'M'},
    {SDL_SCANCODE_N, Group::kLetter, 0x31, 'n', 'N'},
    {SDL_SCANCODE_O, Group::kLetter, 0x18, 'o', 'O'},
    {SDL_SCANCODE_P, Group::kLetter, 0x19, 'p', 'P'},
    {SDL_SCANCODE_Q, Group::kLetter, 0x10, 'q', 'Q'},
    {SDL_SCANCODE_R, Group::kLetter, 0x13, 'r', 'R'},
    {SDL_SCANCODE_S, Group::kLetter, 0x1F, 's', 'S'},
    {SDL_SCANCODE_T, Group::kLetter, 0x14, 't', 'T'},
    {SDL_SCANCODE_U, Group::kLetter, 0x16, 'u', 'U'},
    {SDL_SCANCODE_V, Group::kLetter, 0x2F, 'v', 'V'},
    {SDL_SCANCODE_W, Group::kLetter, 0x11, 'w', 'W'},
    {SDL_SCANCODE_X, Group::kLetter, 0x2D, 'x', 'X'},
    {SDL_SCANCODE_Y, Group::kLetter, 0x15, 'y', 'Y'},
    {SDL_SCANCODE_Z, Group::kLetter, 0x2C, 'z', 'Z'},
    {SDL_SCANCODE_1, Group::kSymbol, 0x02, '1', '!'},
    {SDL_SCANCODE_2, Group::kSymbol, 0x03, '2', '@'},
    {SDL_SCANCODE_3, Group::kSymbol, 0x04, '3', '#'},
    {SDL_SCANCODE_4, Group::kSymbol, 0x05, '4', '$'},
    {SDL_SCANCODE_5, Group::kSymbol, 0x06, '5', '%'},
    {SDL_SCANCODE_6, Group::kSymbol, 0x07, '6', '^'},
    {SDL_SCANCODE_7, Group::kSymbol, 0x08, '7', '&'},
    {SDL_SCANCODE_8, Group::kSymbol, 0x09, '8', '*'},
    {SDL_SCANCODE_9, Group::kSymbol, 0x0A, '9', '('},
    {SDL_SCANCODE_0, Group::kSymbol, 0x0B, '0', ')'},
    {SDL_SCANCODE_MINUS, Group::kSymbol, 0x0C, '-', '_'},
    {SDL_SCANCODE_EQUALS, Group::kSymbol, 0x0D, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, Group::kSymbol, 0x1A, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, Group::kSymbol, 0x1B, ']', '}'},
    {SDL_SCANCODE_SEMICOLON, Group::kSymbol, 0x27, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, Group::kSymbol, 0x28, '\'', '"'},
    {SDL_SCANCODE_GRAVE, Group::kSymbol, 0x29, '`', '~'},
    {SDL_SCANCODE_BACKSLASH, Group::kSymbol, 0x2B, '\\', '|'},
    {SDL_SCANCODE_COMMA, Group::kSymbol, 0x33, ',', '<'},
    {SDL_SCANCODE_PERIOD, Group::kSymbol, 0x34, '.', '>'},
    {SDL_SCANCODE_SLASH, Group::kSymbol, 0x35, '/', '?'},
    {SDL_SCANCODE_RETURN, Group::kFixed, 0x1C, '\r', '\r'},
    {SDL_SCANCODE_ESCAPE, Group::kFixed, 0x01, 0x1B, 0x1B},
    {SDL_SCANCODE_BACKSPACE, Group::kFixed, 0x0E, 0x08, 0x08},
    {SDL_SCANCODE_TAB, Group::kFixed, 0x0F, '\t', 0},  // Shift+Tab: back tab, ASCII 0
    {SDL_SCANCODE_SPACE, Group::kFixed, 0x39, ' ', ' '},
    {SDL_SCANCODE_KP_ENTER, Group::kFixed, 0x1C, '\r', '\r'},
    {SDL_SCANCODE_KP_PLUS, Group::kFixed, 0x4E, '+', '+'},
    {SDL_SCANCODE_KP_MINUS, Group::kFixed, 0x4A, '-', '-'},
    {SDL_SCANCODE_KP_MULTIPLY, Group::kFixed, 0x37, '*', '*'},
    {SDL_SCANCODE_KP_DIVIDE, Group::kFixed, 0x35, '/', '/'},
    {SDL_SCANCODE_F1, Group::kFunction, 0x3B, 0, 0},
    {SDL_SCANCODE_F2, Group::kFunction, 0x3C, 0, 0},
    {SDL_SCANCODE_F3, Group::kFunction, 0x3D, 0, 0},
    {SDL_SCANCODE_F4, Group::kFunction, 0x3E, 0, 0},
    {SDL_SCANCODE_F5, Group::kFunction, 0x3F, 0, 0},
    {SDL_SCANCODE_F6, Group::kFunction, 0x40, 0, 0},
    {SDL_SCANCODE_F7, Group::kFunction, 0x41, 0, 0},
    {SDL_SCANCODE_F8, Group::kFunction, 0x42, 0, 0},
    {SDL_SCANCODE_F9, Group::kFunction, 0x43, 0, 0},
    {SDL_SCANCODE_F10, Group::kFunction, 0x44, 0, 0},
    {SDL_SCANCODE_UP, Group::kCursor, 0x48, 0, 0},
    {SDL_SCANCODE_DOWN, Group::kCursor, 0x50, 0, 0},
    {SDL_SCANCODE_LEFT, Group::kCursor, 0x4B, 0, 0},
    {SDL_SCANCODE_RIGHT, Group::kCursor, 0x4D, 0, 0},
    {SDL_SCANCODE_HOME, Group::kCursor, 0x47, 0, 0},
    {SDL_SCANCODE_END, Group::kCursor, 0x4F, 0, 0},
    {SDL_SCANCODE_PAGEUP, Group::kCursor, 0x49, 0, 0},
    {SDL_SCANCODE_PAGEDOWN, Group::kCursor, 0x51, 0, 0},
    {SDL_SCANCODE_INSERT, Group::kCursor, 0x52, 0, 0},
    {SDL_SCANCODE_DELETE, Group::kCursor, 0x53, 0, 0},
    {SDL_SCANCODE_KP_7, Group::kKeypad, 0x47, '7', 0},
    {SDL_SCANCODE_KP_8, Group::kKeypad, 0x48, '8', 0},
    {SDL_SCANCODE_KP_9, Group::kKeypad, 0x49, '9', 0},
    {SDL_SCANCODE_KP_4, Group::kKeypad, 0x4B, '4', 0},
    {SDL_SCANCODE_KP_5, Group::kKeypad, 0x4C, '5', 0},
    {SDL_SCANCODE_KP_6, Group::kKeypad, 0x4D, '6', 0},
    {SDL_SCANCODE_KP_1, Group::kKeypad, 0x4F, '1', 0},
    {SDL_SCANCODE_KP_2, Group::kKeypad, 0x50, '2', 0},
    {SDL_SCANCODE_KP_3, Group::kKeypad, 0x51, '3', 0},
    {SDL_SCANCODE_KP_0, Group::kKeypad, 0x52, '0', 0},
    {SDL_SCANCODE_KP_PERIOD, Group::kKeypad, 0x53, '.', 0},
});

// An `ascii` of 0 means the key has no character, which leaves the scan code to identify it.
pc::KeyStroke Stroke(std::uint8_t scan, char ascii) {
  return {scan, static_cast<std::uint8_t>(ascii)};
}

}  // namespace

std::optional<pc::KeyStroke> BiosKeyFor(SDL_Scancode key, Uint16 modifiers) {
  // These SDL masks cover the left and right keys together, so either side counts.
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  for (const KeyRow& row : kKeys) {
    if (row.key != key) continue;
    switch (row.group) {
      case Group::kLetter: {
        // Alt is tested first and so wins over Ctrl, Shift and Caps Lock: Alt+A is 1Eh with ASCII
        // 0 whatever else is held.
        if (alt) return Stroke(row.scan, 0);
        // The letter's place in the alphabet is its control code: Ctrl+C is 'c' - 'a' + 1 = 3, and
        // Ctrl+Z is 26. Working from `plain` keeps Shift and Caps Lock out of it.
        if (ctrl) return Stroke(row.scan, static_cast<char>(row.plain - 'a' + 1));
        // Shift and Caps Lock cancel out: either one alone gives 'A', both together give 'a'.
        bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
        return Stroke(row.scan, upper ? row.shifted : row.plain);
      }
      case Group::kSymbol:
        // Caps Lock plays no part here: with it on, the 1 key still gives '1', and '!' only with
        // Shift.
        return Stroke(row.scan, shift ? row.shifted : row.plain);
      case Group::kFixed:
        // Shift makes a difference only for Tab, as the other fixed rows hold the same code twice.
        return Stroke(row.scan, shift ? row.shifted : row.plain);
      case Group::kFunction:
        // Shift+F1 is 3Bh + 19h = 54h and Shift+F10 is 44h + 19h = 5Dh. The sum is an int, hence
        // the cast back to a byte.
        return Stroke(static_cast<std::uint8_t>(shift ? row.scan + 0x19 : row.scan), 0);
      case Group::kCursor:
        return Stroke(row.scan, 0);
      case Group::kKeypad: {
        // Shift turns Num Lock round for the keypad, as on a PC.
        bool digits = ((modifiers & KMOD_NUM) != 0) != shift;
        // With Num Lock on, keypad 7 gives 47h with '7'; adding Shift makes it Home, and Shift
        // with Num Lock off gives the digit again.
        if (digits) return Stroke(row.scan, row.plain);
        if (key == SDL_SCANCODE_KP_5) return std::nullopt;  // no cursor meaning
        // As a cursor key it reports the same pair as the grey block: keypad 8 gives 48h with
        // ASCII 0, just like Up.
        return Stroke(row.scan, 0);
      }
    }
  }
  // Reached when no row matches the key, for instance when Shift is pressed by itself.
  return std::nullopt;
}

}  // namespace host
