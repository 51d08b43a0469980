#pragma once
// Indexed (palette) PNG files read with libpng: the pixels as palette indices, the palette as
// 8-bit colours and, from a tRNS chunk, which entries are fully transparent. Anything else is
// refused with a message naming the file, what it is, and how to convert it.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkimage {

struct ImageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct IndexedImage {
  std::string path;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height indices, row by row
  std::vector<Rgb> palette;          // the PLTE chunk's entries, 1 to 256
  std::vector<bool> transparent;     // per entry: alpha 0 in the tRNS chunk
};

// Throws ImageError ("PATH: what is wrong").
IndexedImage ReadIndexedPng(const std::string& path);

}  // namespace mkimage
