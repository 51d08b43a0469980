/*
 * Works out what the BIOS reports for a key from its row and the SDL modifier bits. The row's
 * group decides which modifiers count: Ctrl and Alt matter to letters only, and cursor keys heed
 * none. Lookups by scancode or by index first find the row, then end in the same switch.
 */
#include "host/input/key_table.h"

namespace host {

namespace {

pc::KeyStroke Stroke(std::uint8_t scan, char ascii) {
  return {scan, static_cast<std::uint8_t>(ascii)};
}

}  // namespace

std::optional<pc::KeyStroke> BiosKeyFor(const KeyRow& row, Uint16 modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  switch (row.group) {
    case KeyGroup::kLetter: {
      // Alt is tested before Ctrl and so wins when both are held.
      if (alt) return Stroke(row.scan, 0);
      // Letters count from 1: 'c' - 'a' + 1 is 3. This needs `plain` to be the lower-case letter.
      if (ctrl) return Stroke(row.scan, static_cast<char>(row.plain - 'a' + 1));
      // Shift and Caps Lock cancel each other: both together type lower case.
      bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
      return Stroke(row.scan, upper ? row.shifted : row.plain);
    }
    case KeyGroup::kSymbol:
    case KeyGroup::kFixed:
      return Stroke(row.scan, shift ? row.shifted : row.plain);
    case KeyGroup::kFunction:
      // F1's 3Bh becomes 54h with Shift.
      return Stroke(static_cast<std::uint8_t>(shift ? row.scan + 0x19 : row.scan), 0);
    case KeyGroup::kCursor:
      return Stroke(row.scan, 0);
    case KeyGroup::kKeypad: {
      // Shift turns Num Lock round for the keypad, as on a PC.
      bool digits = ((modifiers & KMOD_NUM) != 0) != shift;
      if (digits) return Stroke(row.scan, row.plain);
      if (row.sdl == SDL_SCANCODE_KP_5) return std::nullopt;  // no cursor meaning
      return Stroke(row.scan, 0);
    }
    case KeyGroup::kNone:
      break;
  }
  return std::nullopt;
}

const KeyRow* KeyRowFor(SDL_Scancode key) {
  for (const KeyRow& row : kKeyTable) {
    if (row.sdl == key) return &row;
  }
  return nullptr;
}

std::optional<pc::KeyStroke> BiosKeyFor(SDL_Scancode key, Uint16 modifiers) {
  const KeyRow* row = KeyRowFor(key);
  if (!row) return std::nullopt;
  return BiosKeyFor(*row, modifiers);
}

std::optional<pc::KeyStroke> BiosKeyForRow(int row, Uint16 modifiers) {
  // The index comes from the page, so both ends are checked before the table is read.
  if (row < 0 || static_cast<std::size_t>(row) >= kKeyTable.size()) return std::nullopt;
  return BiosKeyFor(kKeyTable[static_cast<std::size_t>(row)], modifiers);
}

}  // namespace host
