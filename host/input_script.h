#pragma once
// Scripted input: keys and mouse events at virtual times, from `--keys` or a `--script` file.
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/bios_keyboard.h"
#include "pc/bios/mouse_input.h"
#include "pc/core/costs.h"

namespace host {

struct ScriptEvent {
  pc::Nanos time = 0;
  bool isKey = true;
  pc::KeyStroke key;
  pc::MouseInput mouse;
};

// What is wrong with a script, with where: "keys: item 2: unknown key 'foo'".
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `T:KEY,T:KEY,…`; T in seconds (decimals allowed).
std::vector<ScriptEvent> ParseKeyList(std::string_view list);
// One event per line: `T key KEY`, `T KEY`, `T type TEXT`, `T mouse move X Y`,
// `T mouse mickeys DX DY`, `T mouse press|release left|right|middle`; `#` starts a comment.
std::vector<ScriptEvent> ParseScript(std::istream& in, std::string_view sourceName);

}  // namespace host
