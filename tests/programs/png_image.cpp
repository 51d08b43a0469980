/*
 * Decodes a PNG with libpng into one packed buffer, three bytes a pixel, rows from the top down
 * with no padding. The format is settled before the buffer is sized, and each way out closes the
 * file.
 */
#include "png_image.h"

#include <png.h>

#include <cstdio>

namespace progtest {

PngImage ReadPng(const std::string& path) {
  PngImage out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so a failure in the calls below ends in this
  // branch, which returns a fresh image instead of a half-filled one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return PngImage{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Indexed pictures (another emulator's screenshots) are read as the colours they index.
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
      png_get_bit_depth(png, info) == 8) {
    png_set_palette_to_rgb(png);
    // Makes the getters report the converted format; without it the test below would still see a
    // palette and refuse the picture.
    png_read_update_info(png, info);
  }
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return PngImage{};
  }
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
  std::vector<png_bytep> rows(static_cast<std::size_t>(out.height));
  // Each row pointer leads into out.rgb, so libpng decodes in place: at width 320, row 1 starts at
  // byte 960.
  for (int y = 0; y < out.height; ++y)
    rows[static_cast<std::size_t>(y)] =
        out.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) * 3;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

}  // namespace progtest
