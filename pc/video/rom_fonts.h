#pragma once
// The glyph tables of our video ROM in segment C000h: 8x8, 8x14 and 8x16, 256 glyphs each in
// code page 437 order, one byte per row, leftmost pixel in bit 7. Origin and licence of the
// glyphs: pc/fonts/README.md.
#include <array>
#include <cstdint>

#include "pc/core/memory.h"

namespace pc::rom_fonts {

inline constexpr std::uint16_t kSegment = 0xC000;
inline constexpr std::uint16_t kOffset8x8 = 0x0100;
inline constexpr std::uint16_t kOffset8x14 = kOffset8x8 + 256 * 8;
inline constexpr std::uint16_t kOffset8x16 = kOffset8x14 + 256 * 14;
inline constexpr std::uint16_t kRomEnd = kOffset8x16 + 256 * 16;

extern const std::array<std::uint8_t, 256 * 8> kFont8x8;
extern const std::array<std::uint8_t, 256 * 14> kFont8x14;
extern const std::array<std::uint8_t, 256 * 16> kFont8x16;

// Puts the ROM (signature, size, glyph tables) into the first megabyte, as at power-on.
void Install(Memory& memory);

}  // namespace pc::rom_fonts
