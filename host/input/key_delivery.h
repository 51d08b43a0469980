#pragma once
// Keys reach the machine as a keyboard sends them: make and break codes (set 1, E0h before the
// grey keys) at the keyboard controller, which the BIOS's int 09h handler turns into key buffer
// entries.
#include <cstdint>
#include <optional>
#include <vector>

#include "host/input/key_table.h"
#include "pc/machine.h"

namespace host {

// The row's make code, E0h first for the grey keys (arrows, the cursor block, keypad Enter and
// '/'); its break code is the same with bit 7 set.
std::vector<std::uint8_t> MakeCodes(const KeyRow& row);
std::vector<std::uint8_t> BreakCodes(const KeyRow& row);

// A press and release of a key that gives the BIOS `stroke`: the Shift, Ctrl or Alt codes it
// needs around the key's own. `row` names the key when the front end knows it (the window's
// keypad Enter is not the main Enter); else the first row that gives the stroke. Nothing when
// no key of the table gives it.
std::optional<std::vector<std::uint8_t>> PressCodes(pc::KeyStroke stroke,
                                                    const KeyRow* row = nullptr);

// The keys that give the BIOS `stroke` held down: the Shift, Ctrl or Alt key it needs around
// the key (none: null), then the key. Going down, the modifier first; coming up, the key first.
struct HeldKeys {
  const KeyRow* modifier;
  const KeyRow* key;
};
std::optional<HeldKeys> HoldKeys(pc::KeyStroke stroke, const KeyRow* row = nullptr);

// The same press split where a held key is: `down` when the key goes down (and again for each
// typematic repeat), `up` when it comes up.
struct HeldCodes {
  std::vector<std::uint8_t> down;
  std::vector<std::uint8_t> up;
};
std::optional<HeldCodes> HoldCodes(pc::KeyStroke stroke, const KeyRow* row = nullptr);

// Sends PressCodes to the machine's keyboard controller. A stroke no key gives (a terminal's
// odd byte) goes into the BIOS buffer directly, as a keyboard could not send it.
void DeliverPress(pc::Machine& machine, pc::KeyStroke stroke, const KeyRow* row = nullptr);

}  // namespace host
