#pragma once
// Enlarges a picture into the window's pixels by whole multiples across and nearest rows down,
// converting it on the way: one pass, where SDL's stretch works out each pixel's source and a
// renderer copies it again.
#include <cstddef>
#include <cstdint>

namespace host {

struct PixelRows {
  std::uint32_t* pixels;
  std::ptrdiff_t pitch;  // bytes from one row to the next
  int width, height;
};

// The window's pixel for a picture's red, green and blue (SDL_PIXELFORMAT_RGB888, opaque).
constexpr std::uint32_t WindowPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// `rgb` holds three bytes a pixel, row by row. `to.width` is a whole multiple of `width`;
// `to.height` is at least `height` (with --aspect not a multiple: each row takes the source row
// under its middle). The window's pixels are written past the caches: another process (the
// display server) reads them next, and a store to a line it holds would first have to take the
// line back from it.
enum class RowStores {
  kWidest,   // the widest stores and the byte shuffles the processor has
  k16Bytes,  // what every processor of the kind has (for tests of that way)
};
void ScalePicture(const std::uint8_t* rgb, int width, int height, PixelRows to,
                  RowStores stores = RowStores::kWidest);

}  // namespace host
