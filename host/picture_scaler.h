#pragma once
// Enlarges a picture into the window's pixels by whole multiples across and nearest rows down:
// one pass, where SDL's stretch works out each pixel's source and a renderer copies it again.
#include <cstddef>
#include <cstdint>

namespace host {

struct PixelRows {
  std::uint32_t* pixels;
  std::ptrdiff_t pitch;  // bytes from one row to the next
  int width, height;
};

// `to.width` is a whole multiple of `width`; `to.height` is at least `height` (with --aspect not
// a multiple: each row takes the source row under its middle).
void ScalePicture(const std::uint32_t* from, int width, int height, PixelRows to);

}  // namespace host
