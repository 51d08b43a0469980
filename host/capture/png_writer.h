#pragma once
// Saves a frame as an 8-bit RGB PNG, pixel for pixel, with the 4:3 display's pixel aspect in
// the pHYs chunk. Written through an outfile::OutputFile: a file appears whole or not at all.
#include <stdexcept>
#include <string>

#include "pc/video/frame.h"

namespace host {

struct PngError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// pHYs pixels per unit: 320x200 (and 640x400) shown at 4:3 makes each pixel 5 wide to 6 tall,
// i.e. 6 pixels per unit across and 5 down.
inline constexpr unsigned kPixelsPerUnitX = 6;
inline constexpr unsigned kPixelsPerUnitY = 5;

// Throws PngError naming the file and what went wrong.
void WritePng(const pc::Frame& frame, const std::string& path);

}  // namespace host
