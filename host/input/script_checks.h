#pragma once
// Script lines that check the machine at a virtual time (`check …`, `wait-for …`): what the
// parser makes of them. They are run by run/script_checks.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/core/costs.h"

namespace host {

struct ScriptCheck {
  enum class Kind {
    Frame,       // the frame on screen: SHA-256 of its RGB rows, as the PNG screenshot holds them
    Pixel,       // one pixel of that frame: its 8-bit R, G, B
    PixelIndex,  // one pixel of that frame (256-colour modes): its colour index
    Dac,         // a DAC entry: its 6-bit R, G, B
    Memory,      // a byte of the first megabyte
  };
  Kind kind = Kind::Frame;
  pc::Nanos time = 0;
  std::optional<pc::Nanos> until;  // `wait-for`: passes at the first match up to this time
  std::array<std::uint8_t, 32> sha256{};
  int x = 0, y = 0;           // Pixel
  int index = 0;              // Dac
  std::uint32_t address = 0;  // Memory, linear
  std::array<int, 3> rgb{};   // Pixel, Dac
  int byte = 0;               // Memory
  std::string where;          // "FILE:LINE", for the line a failure prints
  std::string text;           // the line's words after the time, for that line too
};

// Whether the line's verb (its second word) is one of the checks'.
bool IsCheckVerb(std::string_view verb);
// The check of one line's words (the first is its time, already read as `time`); throws
// ScriptError naming `where` and what is wrong.
ScriptCheck ParseCheck(const std::vector<std::string_view>& words, pc::Nanos time,
                       const std::string& where);
// 64 hex digits, as sha256sum prints them.
std::string HexDigest(const std::array<std::uint8_t, 32>& digest);

}  // namespace host
