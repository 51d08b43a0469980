#pragma once
// Text read back from a screenshot: cells of the 8x8 ROM font in one ink colour.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "png_image.h"

namespace progtest {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline Rgb PixelAt(const PngImage& img, int x, int y) {
  const std::uint8_t* p = img.at(x, y);
  return {p[0], p[1], p[2]};
}

// Whether the 8x8 cell at (x, y) shows character c: its set pixels in ink, the others not.
bool CellShows(const PngImage& img, int x, int y, char c, Rgb ink);
// The text of `count` cells from (x, y), each one of `alphabet`; nullopt when one matches none.
std::optional<std::string> ReadText(const PngImage& img, int x, int y, int count, Rgb ink,
                                    std::string_view alphabet);

}  // namespace progtest
