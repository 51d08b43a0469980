#pragma once
// Host keys to what the BIOS keyboard reports: scan code and ASCII code, US layout. Keys are
// taken by position (SDL scancodes), as a PC keyboard sends them.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <optional>

#include "pc/bios/bios_keyboard.h"

namespace host {

// Nothing for keys the BIOS does not report on their own (Shift, Ctrl, Alt, locks) and for
// keys outside the PC keyboard.
std::optional<pc::KeyStroke> BiosKeyFor(SDL_Scancode key, Uint16 modifiers);

}  // namespace host
