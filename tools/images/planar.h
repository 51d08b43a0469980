#pragma once
// Row-by-row pixels to the layout of a bitmap record: four plane blocks, block p holding the
// pixels of columns p, p + 4, p + 8, ... row by row (what the unchained mode stores per plane).
#include <cstdint>
#include <vector>

namespace images {

// `width` is a multiple of 4 and pixels.size() is width * height.
std::vector<std::uint8_t> ToPlanar(const std::vector<std::uint8_t>& pixels, int width, int height);

}  // namespace images
