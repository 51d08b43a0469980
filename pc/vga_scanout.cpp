/*
 * Turns display memory into RGB bytes in frame_, one graphics row or one text scan line per call.
 * Both renderers start at rowAddress_ and look colours up in dacRgb_ through pelMask_. They use
 * the registers as they stand, so each call has to come before a later register write takes
 * effect, with frame_ already sized for the mode.
 */
#include "pc/machine.h"
#include "pc/rom_fonts.h"
#include "pc/vga.h"

namespace pc {

void Vga::renderGraphicsRow(int row) {
  std::uint8_t* out = frame_.rgb.data() + static_cast<std::size_t>(row) * 320 * 3;
  if (!screenEnabled()) return;  // blanked: black
  int skip = panningPixels();
  std::uint32_t address = rowAddress_;
  // With a skip of 3 the first cell yields only its plane 3 pixel, at x = 0, and an 81st cell
  // fills x = 317 to 319.
  int x = -skip;
  while (x < 320) {
    std::uint32_t cell = planes_.cell(address);
    address = (address + 1) & 0xFFFF;
    for (int plane = 0; plane < 4; ++plane, ++x) {
      if (x < 0 || x >= 320) continue;
      std::uint8_t colour = static_cast<std::uint8_t>(cell >> (8 * plane)) & pelMask_;
      const std::uint8_t* rgb = dacRgb_.data() + colour * 3u;
      out[x * 3] = rgb[0];
      out[x * 3 + 1] = rgb[1];
      out[x * 3 + 2] = rgb[2];
    }
  }
}

void Vga::renderTextLine(int line) {
  std::uint8_t* out = frame_.rgb.data() + static_cast<std::size_t>(line) * 640 * 3;
  if (!screenEnabled()) return;
  int glyphRow = line % 16;
  const std::uint8_t* screen = machine_.memory().at(kTextBase);
  // With blinking on, attribute bit 7 blinks instead of brightening the background; the
  // blink phase is not shown.
  std::uint8_t backgroundBits = (attr_[vga_reg::kAttrModeControl] & 0x08) ? 0x07 : 0x0F;
  for (int column = 0; column < 80; ++column) {
    std::uint32_t at = (rowAddress_ + 2u * static_cast<std::uint32_t>(column)) & 0x7FFF;
    std::uint8_t code = screen[at];
    std::uint8_t attribute = screen[at + 1];
    std::uint8_t bits = rom_fonts::kFont8x16[code * 16u + static_cast<unsigned>(glyphRow)];
    auto dacIndex = [this](int colour) {
      return static_cast<std::uint8_t>(attr_[colour] & 0x3F & pelMask_);
    };
    const std::uint8_t* fg = dacRgb_.data() + dacIndex(attribute & 0x0F) * 3u;
    // Attribute 9Eh gives foreground 14 and background 9, or background 1 when backgroundBits is
    // 07h.
    const std::uint8_t* bg = dacRgb_.data() + dacIndex((attribute >> 4) & backgroundBits) * 3u;
    for (int px = 0; px < 8; ++px) {
      const std::uint8_t* c = (bits & (0x80 >> px)) ? fg : bg;
      std::uint8_t* o = out + (column * 8 + px) * 3;
      o[0] = c[0];
      o[1] = c[1];
      o[2] = c[2];
    }
  }
  if (glyphRow == 15) rowAddress_ = (rowAddress_ + 4u * crtc_[vga_reg::kCrtcOffset]) & 0x7FFF;
}

}  // namespace pc
