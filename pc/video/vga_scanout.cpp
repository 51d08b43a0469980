// Turning one line of video memory into pixels, with the registers and the DAC as they are
// while the beam passes it.
#include <algorithm>
#include <bit>
#include <cstring>

#include "pc/video/rom_fonts.h"
#include "pc/video/vga.h"

namespace pc {

void Vga::blankLine(int line) {
  if (!frame_.text && line % 2 == 1) return;  // a pixel row is the first of its two lines
  auto bytes = static_cast<std::size_t>(frame_.width) * 3;
  auto row = static_cast<std::size_t>(frame_.text ? line : line / 2);
  std::fill_n(frame_.rgb.begin() + static_cast<std::ptrdiff_t>(row * bytes), bytes, 0);
}

void Vga::renderGraphicsRow(int row) {
  if (!screenEnabled()) return blankLine(row * 2);
  std::uint8_t* out = frame_.rgb.data() + static_cast<std::size_t>(row) * 320 * 3;
  // Each address gives planes 0-3 left to right.
  auto pixels = [&](std::uint32_t cell, int count) {
    for (int i = 0; i < count; ++i, cell >>= 8, out += 3) {
      const std::uint8_t* rgb = state_.dacRgb.data() + (cell & state_.pelMask) * 3u;
      out[0] = rgb[0];
      out[1] = rgb[1];
      out[2] = rgb[2];
    }
  };
  std::uint32_t address = rowAddress_;
  int x = 0;
  // Panning drops the first pixels of the row.
  if (int skip = panningPixels(); skip > 0) {
    pixels(planes_.cell(address++) >> (8 * skip), 4 - skip);
    x = 4 - skip;
  }
  // Whole addresses: four pixels in two stores, their bytes in memory order.
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint32_t mask = state_.pelMask * 0x01010101u;
    for (; x + 4 <= 320; x += 4, out += 12) {
      std::uint32_t cell = planes_.cell(address++) & mask;
      std::uint32_t p0 = state_.dacWords[cell & 0xFF], p1 = state_.dacWords[(cell >> 8) & 0xFF];
      std::uint32_t p2 = state_.dacWords[(cell >> 16) & 0xFF], p3 = state_.dacWords[cell >> 24];
      const std::uint64_t low = p0 | std::uint64_t{p1} << 24 | std::uint64_t{p2} << 48;
      const std::uint32_t high = p2 >> 16 | p3 << 8;
      std::memcpy(out, &low, sizeof low);
      std::memcpy(out + sizeof low, &high, sizeof high);
    }
  }
  for (; x < 320; x += 4) pixels(planes_.cell(address++), std::min(4, 320 - x));
}

void Vga::renderTextLine(int line) {
  if (!screenEnabled()) return blankLine(line);
  std::uint8_t* out = frame_.rgb.data() + static_cast<std::size_t>(line) * 640 * 3;
  auto glyphRow = static_cast<unsigned>(line % 16);
  const std::uint8_t* screen = memory_.at(kTextBase);
  // With blinking on, attribute bit 7 blinks instead of brightening the background; the
  // blink phase is not shown.
  std::uint8_t backgroundBits = (state_.attr[vga_reg::kAttrModeControl] & 0x08) ? 0x07 : 0x0F;
  auto shown = [this](int colour) {
    return state_.dacRgb.data() + (state_.attr[colour] & 0x3F & state_.pelMask) * 3u;
  };
  for (int column = 0; column < 80; ++column) {
    std::uint32_t at = (rowAddress_ + 2u * static_cast<std::uint32_t>(column)) & 0x7FFF;
    std::uint8_t code = screen[at];
    std::uint8_t attribute = screen[at + 1];
    std::uint8_t bits = rom_fonts::kFont8x16[code * 16u + glyphRow];
    const std::uint8_t* fg = shown(attribute & 0x0F);
    const std::uint8_t* bg = shown((attribute >> 4) & backgroundBits);
    std::uint8_t* o = out + column * 8 * 3;
    for (int px = 0; px < 8; ++px, o += 3) {
      const std::uint8_t* c = (bits & (0x80 >> px)) ? fg : bg;
      o[0] = c[0];
      o[1] = c[1];
      o[2] = c[2];
    }
  }
}

}  // namespace pc
