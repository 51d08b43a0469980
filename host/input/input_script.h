#pragma once
// Scripted input: keys and mouse events at virtual times, from `--keys` or a `--script` file.
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/key_table.h"
#include "host/input/script_checks.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/bios/mouse_input.h"
#include "pc/core/costs.h"

namespace host {

// A key pressed and released at once (what a key name alone means), or held down or let go.
enum class KeyAction : std::uint8_t { kPress, kDown, kUp };

struct ScriptEvent {
  pc::Nanos time = 0;
  bool isKey = true;
  KeyAction action = KeyAction::kPress;
  pc::KeyStroke key;            // a press: what the BIOS is to report
  const KeyRow* row = nullptr;  // down and up: the key
  pc::MouseInput mouse;
};

// What is wrong with a script, with where: "keys: item 2: unknown key 'foo'".
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `T:KEY,T:KEY,…`; T in seconds (decimals allowed); `T:KEY/SECONDS` holds the key down from T
// for that long.
std::vector<ScriptEvent> ParseKeyList(std::string_view list);
// One event per line: `T key KEY`, `T KEY`, `T type TEXT`, `T mouse move X Y`,
// `T down KEY`, `T up KEY` (a key held down and let go), `T mouse mickeys DX DY`, `T mouse
// press|release left|right|middle`; `#` starts a comment. A `type` text is at most as long as the
// keyboard buffer: its keys all arrive at one time.
std::vector<ScriptEvent> ParseScript(std::istream& in, std::string_view sourceName);

// The most a script file may hold: what it costs to read and schedule stays bounded.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;
// `--script FILE`: read whole before the run, or refused (a folder, a device, a file larger
// than kMaxScriptBytes, one that cannot be read) with ScriptError saying why. A pipe or FIFO
// (`--script <(make_script)`) is read to its end, as far as the bound.
std::vector<ScriptEvent> ReadScriptFile(const std::string& path);

// The same, with the script's checks (script_checks.h) kept in `checks`, in the order of their
// lines; the forms above refuse a check line.
std::vector<ScriptEvent> ParseScript(std::istream& in, std::string_view sourceName,
                                     std::vector<ScriptCheck>& checks);
std::vector<ScriptEvent> ReadScriptFile(const std::string& path, std::vector<ScriptCheck>& checks);

}  // namespace host
