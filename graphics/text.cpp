/*
 * Draws characters by turning each glyph row into plane masks and writing the colour through the
 * Map Mask, so pixels that are not set keep what was behind them. DrawText calls DrawChar per
 * character and moves x on by the advance it returns. Both rely on CurrentFont, set by SetFont,
 * and on the active page's offset and line width.
 */
#include "graphics/text.h"

#include <functional>

#include "graphics/vga_registers.h"

namespace {

constexpr std::uint16_t kRomSegment = 0xC000;
constexpr std::size_t kMaxStringLength = 255;

// Far pointers are host pointers here, so "in segment C000h" becomes "in C000:0000-CFFF:000F".
bool InVideoRom(const std::uint8_t* p) {
  return std::less_equal<>{}(rt::FarPtr(kRomSegment, 0), p) &&
         std::less<>{}(p, rt::FarPtr(kRomSegment + 0x1000, 0));
}

std::uint8_t Mirrored(std::uint8_t b) {
  // Swaps nibbles, then bit pairs, then neighbouring bits: 0x01 becomes 0x10, 0x40, 0x80.
  b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace

void SetFont(const FontDescriptor& font) {
  CurrentFont = font;
}

std::uint16_t DrawChar(std::uint16_t x, std::uint16_t y, std::uint8_t code, std::uint8_t colour) {
  auto dest = static_cast<std::uint16_t>(ActualPageOffset + y * ScrnLogicalByteWidth + x / 4);
  unsigned shift = x % 4;
  const FontDescriptor& font = CurrentFont;
  unsigned stride = font.Height + (font.Advance == 0 ? 1u : 0u);
  // The cast keeps the glyph index within 0-255, so a code below FirstChar wraps round.
  const std::uint8_t* glyph =
      font.Glyphs + static_cast<std::uint8_t>(code - font.FirstChar) * stride;
  bool rom = InVideoRom(font.Glyphs);

  for (unsigned row = 0; row < font.Height; ++row) {
    std::uint8_t bits = glyph[row];
    if (bits != 0) {
      if (rom) bits = Mirrored(bits);
      // Bit k stands for plane k mod 4 of byte dest + k div 4.
      unsigned wide = static_cast<unsigned>(bits) << shift;
      // Eight bits shifted by at most 3 span up to three bytes: 0xFF at x mod 4 = 2 gives 0x3FC,
      // masks 0x0C, 0x0F and 0x03.
      for (unsigned i = 0; i < 3; ++i) {
        auto mask = static_cast<std::uint8_t>((wide >> (4 * i)) & 0x0F);
        if (mask == 0) continue;
        vga::SetMapMask(mask);
        rt::VideoWrite(static_cast<std::uint16_t>(dest + i), colour);
      }
    }
    dest = static_cast<std::uint16_t>(dest + ScrnLogicalByteWidth);
  }
  // A proportional glyph keeps its advance in the byte after its last row.
  return font.Advance != 0 ? font.Advance : glyph[font.Height];
}

void DrawText(std::uint16_t x, std::uint16_t y, std::string_view text, std::uint8_t colour) {
  text = text.substr(0, kMaxStringLength);
  for (char c : text)
    x = static_cast<std::uint16_t>(x + DrawChar(x, y, static_cast<std::uint8_t>(c), colour));
}
