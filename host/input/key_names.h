#pragma once
// The keys a script or the command line can name, as the BIOS reports them (scan code and
// ASCII code, US layout), from the host's key table (key_table.h).
#include <optional>
#include <string>
#include <string_view>

#include "host/input/key_table.h"
#include "pc/bios/bios_keyboard.h"

namespace host {

// A key name (`esc`, `enter`, `space`, `plus`, `minus`, `f1`…`f10`, `up`, `down`, `left`,
// `right`, `tab`, `backspace`, `home`, `end`, `pgup`, `pgdn`, `ins`, `del`, the keypad's
// `kp0`…`kp9`, `kpperiod`, `kpenter`, `kpplus`, `kpminus`, `kpmultiply`, `kpdivide`) or one
// printable character (with Shift where the US layout needs it); `shift+`, `ctrl+` or `alt+`
// before one of those is that key with the modifier held (`ctrl+c`, `alt+x`, `shift+f1`).
std::optional<pc::KeyStroke> KeyByName(std::string_view name);
// One printable ASCII character as typed on a US keyboard.
std::optional<pc::KeyStroke> KeyForChar(char c);
// The key itself that a name or character names (a held key: `A` is the A key, without Shift).
// Also the keys held in a script only: `lshift`, `rshift`, `lctrl`, `rctrl`, `lalt`, `ralt`,
// `capslock`, `numlock`, `scrolllock`, `f11`, `f12`.
const KeyRow* KeyRowByName(std::string_view name);

// What a script calls the key of `row`: KeyRowByName gives the row back. Empty for a key no
// script can name (no scan code).
std::string RowName(const KeyRow& row);
// A name that KeyByName reads as `stroke`; empty when none does (a byte that no key gives).
std::string StrokeName(pc::KeyStroke stroke);

}  // namespace host
