/*
 * Writes one frame as an 8-bit RGB PNG through libpng. WritePng checks the frame, builds the row
 * pointers and owns the output file, while Encode makes the libpng calls and reports failure by
 * its return value and an error string. WritePng turns that, and errors of the output file, into
 * PngError.
 */
#include "host/png_writer.h"

#include <fmt/format.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "host/broken_pipe.h"
#include "outfile/output_file.h"

namespace host {

namespace {

void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // libpng requires that an error handler does not return; the jump lands at the setjmp in Encode.
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything that touches setjmp lives here, with no C++ objects that need destructors.
bool Encode(std::FILE* file, const pc::Frame& frame, png_bytep* rows, std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning);
  if (!png) {
    *error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // A failed png_create_info_struct leaves no message, unlike an error that came through
    // OnPngError.
    if (error->empty()) *error = "out of memory";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
               static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, kPixelsPerUnitX, kPixelsPerUnitY, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const pc::Frame& frame, const std::string& path) {
  // The buffer must match the dimensions exactly, as libpng reads rows through bare pointers: 320
  // by 200 needs 192000 bytes.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != static_cast<std::size_t>(frame.width) * frame.height * 3) {
    throw PngError(fmt::format("cannot write '{}': the frame is empty", path));
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(frame.pixel(0, y));
  }
  try {
    BrokenPipeAsError pipeWrites;
    outfile::OutputFile out(path);
    std::string error;
    if (!Encode(out.stream(), frame, rows.data(), &error))
      throw PngError(fmt::format("cannot write '{}': {}", path, error));
    // Reached only after the whole picture was encoded; a failure throws before the commit.
    out.commit();
  } catch (const outfile::Error& e) {
    throw PngError(fmt::format("cannot write '{}': {}", path, e.reason()));
  }
}

}  // namespace host
