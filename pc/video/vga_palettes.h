#pragma once
// The DAC tables the video BIOS loads on a mode set (6-bit components, red, green, blue).
#include <array>
#include <cstdint>

namespace pc {

using DacTable = std::array<std::uint8_t, 256 * 3>;

// Mode 13h: sixteen text colours, a grey ramp, nine colour-wheel blocks, eight black entries.
const DacTable& Default256ColourPalette();
// Mode 3: the 64 EGA colours in entries 0-63, black above.
const DacTable& DefaultTextPalette();
// The attribute palette of the text modes: text colour -> DAC entry.
inline constexpr std::array<std::uint8_t, 16> kTextAttributePalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// A 6-bit DAC component shown as 8-bit colour.
constexpr std::uint8_t Widen6(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

}  // namespace pc
