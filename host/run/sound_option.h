#pragma once
// --sound: which cards the machine has. "gus=240,sb=220:7", "sb=220:7", "gus=240", "none";
// ports in hex, the interrupt line in decimal (7 when left out).
#include <string>
#include <string_view>

#include "pc/sound_config.h"

namespace host {

// Throws std::invalid_argument with a message naming what is wrong.
pc::SoundConfig ParseSoundOption(std::string_view text);

}  // namespace host
