/*
 * Recognises text by comparing screenshot cells with ROM font glyphs, exactly and without
 * tolerance.
 */
#include "screen_text.h"

#include "pc/video/rom_fonts.h"

namespace progtest {

bool CellShows(const PngImage& img, int x, int y, char c, Rgb ink) {
  const std::uint8_t* glyph = pc::rom_fonts::kFont8x8.data() + static_cast<std::uint8_t>(c) * 8;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      // Bit 7 is the leftmost pixel.
      bool set = (glyph[row] >> (7 - col)) & 1;
      // Ink where the glyph has none fails too, so a space matches only a cell free of ink.
      if ((PixelAt(img, x + col, y + row) == ink) != set) return false;
    }
  return true;
}

std::optional<std::string> ReadText(const PngImage& img, int x, int y, int count, Rgb ink,
                                    std::string_view alphabet) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    bool found = false;
    // The first match in alphabet order wins.
    for (char c : alphabet) {
      if (CellShows(img, x + 8 * i, y, c, ink)) {
        out += c;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return out;
}

}  // namespace progtest
