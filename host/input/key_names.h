#pragma once
// The keys a script or the command line can name, as the BIOS reports them (scan code and
// ASCII code, US layout), from the host's key table (key_table.h).
#include <optional>
#include <string_view>

#include "host/input/key_table.h"
#include "pc/bios/bios_keyboard.h"

namespace host {

// A key name (`esc`, `enter`, `space`, `plus`, `minus`, `f1`…`f10`, `up`, `down`, `left`,
// `right`, `tab`, `backspace`, `home`, `end`, `pgup`, `pgdn`, `ins`, `del`) or one printable
// character (with Shift where the US layout needs it).
std::optional<pc::KeyStroke> KeyByName(std::string_view name);
// One printable ASCII character as typed on a US keyboard.
std::optional<pc::KeyStroke> KeyForChar(char c);
// The key itself that a name or character names (a held key: `A` is the A key, without Shift).
const KeyRow* KeyRowByName(std::string_view name);

}  // namespace host
