#pragma once
// Bytes typed in a terminal to BIOS keys: printable characters, Enter, Backspace, Tab, control
// letters, and the escape sequences of arrows, the grey block and F1-F10 (the key table's,
// key_table.h).
#include <string_view>
#include <vector>

#include "pc/bios/bios_keyboard.h"

namespace host {

struct TerminalKeys {
  std::vector<pc::KeyStroke> keys;
  bool stop = false;  // Ctrl+C: end the run
};

// One read's worth of bytes; an Esc at the very end of it is the Esc key.
TerminalKeys DecodeTerminalInput(std::string_view bytes);

}  // namespace host
