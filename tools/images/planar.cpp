/*
 * Regroups row-by-row pixels into four plane blocks, one after the other.
 */
#include "tools/images/planar.h"

namespace images {

std::vector<std::uint8_t> ToPlanar(const std::vector<std::uint8_t>& pixels, int width, int height) {
  const int byteWidth = width / 4;
  std::vector<std::uint8_t> planar(static_cast<std::size_t>(4 * byteWidth * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 4 * byteWidth; ++x) {
      // At width 8 and height 2, pixel (5, 1) falls in block 1, which starts at 4, and lands at 4
      // + 3 = 7.
      std::size_t block = static_cast<std::size_t>(x % 4) * byteWidth * height;
      planar[block + static_cast<std::size_t>(y * byteWidth + x / 4)] =
          pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
  return planar;
}

}  // namespace images
