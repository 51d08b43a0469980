// KEYPROBE: the keyboard library on a PC, for a test to compare DOSBox's run with the emulated
// PC's. It installs the handler, then prints each change of a held key as it sees it (down
// with the last make code, up), until Esc comes through the BIOS; then the keys the BIOS got
// meanwhile (each once, in the order they first came: the handler chains to it), the last make
// code, and whether any key still reads as held once the handler is removed. Keys must be
// held a moment (a tap's make and break may both come between two looks); Esc is only read
// from the BIOS, so it is not among the changes.
#include <cstdint>
#include <string>
#include <vector>

#include "host/main.h"
#include "keyboard/keyboard.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"

namespace {

std::string Hex2(std::uint8_t v) {
  const char* digits = "0123456789ABCDEF";
  return std::string{digits[v >> 4], digits[v & 15]};
}

bool AnyHeld() {
  for (int code = 1; code < 0x80; ++code)
    if (KeyDown(static_cast<std::uint8_t>(code))) return true;
  return false;
}

void Body() {
  InstallKeyboard();
  rt::WriteLn(std::string("installed, ") + (AnyHeld() ? "a key held" : "nothing held"));
  bool held[0x80] = {};
  std::vector<std::string> biosKeys;
  for (bool done = false; !done;) {
    for (int code = 1; code < 0x80; ++code) {
      auto c = static_cast<std::uint8_t>(code);
      if (c == scan::kEsc || KeyDown(c) == held[code]) continue;
      held[code] = !held[code];
      rt::WriteLn(held[code] ? "down " + Hex2(c) + " last " + Hex2(LastMakeCode())
                             : "up " + Hex2(c));
    }
    while (rt::KeyPressed()) {
      auto ascii = static_cast<std::uint8_t>(rt::ReadKey());
      std::string key =
          ascii != 0 ? Hex2(ascii) : "00/" + Hex2(static_cast<std::uint8_t>(rt::ReadKey()));
      bool seen = false;
      for (const std::string& k : biosKeys) seen = seen || k == key;
      if (!seen) biosKeys.push_back(key);
      if (ascii == 0x1B) done = true;
    }
  }
  std::string keys;
  for (const std::string& k : biosKeys) keys += " " + k;
  rt::WriteLn("bios keys:" + keys);
  rt::WriteLn("last make code " + Hex2(LastMakeCode()));
  RemoveKeyboard();
  rt::WriteLn(std::string("removed, ") + (AnyHeld() ? "a key held" : "nothing held"));
}

const rt::ProgramInfo kProgram{
    .name = "KEYPROBE",
    .summary = "Prints the keyboard library's held keys as they change, until Esc",
    .units = {rt::ConsoleInit},
    .body = Body,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, {});
}
