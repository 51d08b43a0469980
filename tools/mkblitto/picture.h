#pragma once
// BLITTO's picture: 120x100 pixels over many palette entries, with holes of colour 0 that the
// transparent puts leave out, and the palette that goes with it.
#include <array>
#include <cstdint>
#include <vector>

namespace blitto {

inline constexpr int kWidth = 120;  // a multiple of 4
inline constexpr int kHeight = 100;
// BLITTO fills its background with this entry; the picture keeps off it.
inline constexpr std::uint8_t kBackgroundEntry = 200;

struct Picture {
  std::vector<std::uint8_t> pixels;  // kWidth x kHeight, row by row
  std::array<std::uint8_t, 768> palette;
};

Picture DrawPicture();

}  // namespace blitto
