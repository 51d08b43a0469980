#pragma once
// Pictures from the two PCs side by side: DOSBox's screenshots (indexed PNGs, read as the
// colours they index) against the emulated PC's.
#include <cstdint>
#include <string>
#include <vector>

#include "programs/png_image.h"

namespace dostest {

struct PictureDiff {
  bool sameSize = false;
  int differing = 0;  // pixels of another colour
  int firstX = -1, firstY = -1;
  std::string describe(const progtest::PngImage& ours, const progtest::PngImage& theirs) const;
};

PictureDiff Compare(const progtest::PngImage& ours, const progtest::PngImage& theirs);

// The index of the one of `ours` that `theirs` equals pixel for pixel, or -1.
// The first from `from` on: a picture can recur (scroll640's pattern is the same after 128 pixels
// diagonally), so a sequence is matched in order by asking from after the last match.
int MatchingPicture(const std::vector<progtest::PngImage>& ours, const progtest::PngImage& theirs,
                    std::size_t from = 0);

// Distinct colours in a picture (a check that it shows something at all).
int ColourCount(const progtest::PngImage& picture);

// Bands of rows that hold anything but the colour of pixel (0, 0) — the lines of text on a
// plain background — each with the box around what it holds, widened by one pixel.
struct TextBand {
  int top, bottom, left, right;  // inclusive
};
using TextBands = std::vector<TextBand>;
TextBands FindTextBands(const progtest::PngImage& picture);

// Empty when `theirs` differs from `ours` only inside `bands`; otherwise where it does not.
std::string DifferencesOutside(const progtest::PngImage& ours, const progtest::PngImage& theirs,
                               const TextBands& bands);

// One pixel drawn, in the order a program draws them.
struct DrawnPixel {
  int x, y;
  std::uint8_t rgb[3];
};

// Whether `picture` (on a background of `background`) is what drawing a prefix of `pixels`
// leaves, as the beam shows it while the drawing goes on: each row as after some number of
// the pixels, that number never smaller for a lower row. Empty when it is; else why not.
std::string IsDrawingInProgress(const progtest::PngImage& picture,
                                const std::vector<DrawnPixel>& pixels,
                                const std::uint8_t background[3]);

}  // namespace dostest
