#pragma once
// Screenshots read back: 8-bit RGB PNG files as the host writes them.
#include <cstdint>
#include <string>
#include <vector>

namespace progtest {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct PngImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb at(int x, int y) const {
    const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
  }
};

// Empty (width 0) when the file is missing or not such a PNG.
PngImage ReadPng(const std::string& path);

}  // namespace progtest
