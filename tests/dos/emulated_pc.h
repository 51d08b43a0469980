#pragma once
// The emulated PC's side of a comparison: the same program, with the same keys, headless,
// with screenshots at given times or at every frame of a stretch.
#include <string>
#include <vector>

#include "programs/png_image.h"
#include "support/run_program.h"

namespace dostest {

struct OurFrames {
  std::vector<double> times;
  std::vector<progtest::PngImage> pictures;
};

// One screenshot a frame (70.086 a second) from `from` to `to` seconds, written in `dir`, with
// `args` (host options and the program's own) given as they are.
OurFrames RunWithFrames(const std::string& program, std::vector<std::string> args,
                        const std::string& dir, double from, double to,
                        testsupport::RunResult* result);

// The picture with the rows from `fromRow` on left out (the status lines drawn in the BIOS
// font, whose glyphs differ between the two PCs' ROMs).
progtest::PngImage TopRows(const progtest::PngImage& picture, int fromRow);

}  // namespace dostest
