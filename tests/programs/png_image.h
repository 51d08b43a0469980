#pragma once
// Reads a screenshot back: 8-bit RGB pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace progtest {

struct PngImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* at(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                            3;
  }
};

// Empty (width 0) when the file cannot be read as an 8-bit RGB or 8-bit indexed PNG.
PngImage ReadPng(const std::string& path);

}  // namespace progtest
