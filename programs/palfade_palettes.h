#pragma once
// palfade's two built-in full palettes (768 bytes each).
#include <array>
#include <cstdint>

using FullPalette = std::array<std::uint8_t, 768>;

// Four bands of 64 entries rising and falling in intensity: yellow, blue, red, green; entries
// 0, 64, 128 and 192 are black.
FullPalette MakeBandPalette();
// Entry 0 black; entries 1 to 255 a closed loop of ramps in which no component changes by more
// than 1 from one entry to the next, 255 back to 1 included.
FullPalette MakeRampPalette();
