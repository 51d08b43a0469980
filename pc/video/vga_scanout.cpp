// Turning one line of video memory into pixels, with the registers and the DAC as they are
// while the beam passes it.
#include <algorithm>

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
  // Panning drops the first pixels of the row; each address gives planes 0-3 left to right.
  int skip = panningPixels();
  std::uint32_t address = rowAddress_;
  std::uint32_t cell = planes_.cell(address) >> (8 * skip);
  int left = 4 - skip;
  for (int x = 0; x < 320; ++x) {
    if (left == 0) {
      address = (address + 1) & 0xFFFF;
      cell = planes_.cell(address);
      left = 4;
    }
    auto colour = static_cast<std::uint8_t>(cell & pelMask_);
    cell >>= 8;
    --left;
    const std::uint8_t* rgb = dacRgb_.data() + colour * 3u;
    out[x * 3] = rgb[0];
    out[x * 3 + 1] = rgb[1];
    out[x * 3 + 2] = rgb[2];
  }
}

void Vga::renderTextLine(int line) {
  if (!screenEnabled()) return blankLine(line);
  std::uint8_t* out = frame_.rgb.data() + static_cast<std::size_t>(line) * 640 * 3;
  auto glyphRow = static_cast<unsigned>(line % 16);
  const std::uint8_t* screen = memory_.at(kTextBase);
  // With blinking on, attribute bit 7 blinks instead of brightening the background; the
  // blink phase is not shown.
  std::uint8_t backgroundBits = (attr_[vga_reg::kAttrModeControl] & 0x08) ? 0x07 : 0x0F;
  auto shown = [this](int colour) {
    return dacRgb_.data() + (attr_[colour] & 0x3F & pelMask_) * 3u;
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
