#include "programs/palfade_palettes.h"

#include <cstdlib>

namespace {

// Rises from 0 to 62 and falls back to 3: one band's intensities.
constexpr std::uint8_t kBandIntensity[64] = {
    0,  3,  6,  9,  12, 15, 18, 21, 24, 26, 29, 32, 34, 37, 39, 42,  //
    44, 46, 48, 50, 52, 54, 55, 56, 58, 59, 60, 61, 61, 62, 62, 62,  //
    62, 62, 62, 62, 61, 61, 60, 59, 58, 56, 55, 54, 52, 50, 48, 46,  //
    44, 42, 39, 37, 35, 32, 29, 26, 24, 21, 18, 15, 12, 9,  6,  3,
};

struct Landmark {
  int entry;
  std::uint8_t rgb[3];
};

// The loop's corners; entry 256 closes it at entry 1's colour.
constexpr Landmark kRampLandmarks[] = {
    {1, {59, 63, 60}},   {62, {12, 17, 17}},  {66, {15, 14, 15}},
    {130, {63, 57, 63}}, {191, {17, 16, 17}}, {192, {17, 17, 17}},
    {252, {62, 62, 56}}, {255, {60, 63, 59}}, {256, {59, 63, 60}},
};

}  // namespace

FullPalette MakeBandPalette() {
  FullPalette pal{};
  for (int band = 0; band < 4; ++band) {
    // Which of red, green, blue the band lights.
    static constexpr bool kLit[4][3] = {
        {true, true, false}, {false, false, true}, {true, false, false}, {false, true, false}};
    for (int j = 0; j < 64; ++j)
      for (int c = 0; c < 3; ++c)
        pal[static_cast<std::size_t>((band * 64 + j) * 3 + c)] =
            kLit[band][c] ? kBandIntensity[j] : 0;
  }
  return pal;
}

FullPalette MakeRampPalette() {
  FullPalette pal{};
  for (std::size_t k = 0; k + 1 < std::size(kRampLandmarks); ++k) {
    const Landmark& a = kRampLandmarks[k];
    const Landmark& b = kRampLandmarks[k + 1];
    int steps = b.entry - a.entry;
    for (int i = a.entry; i < b.entry; ++i) {
      for (int c = 0; c < 3; ++c) {
        int d = b.rgb[c] - a.rgb[c];
        int along = i - a.entry;
        // Rounded linear steps: neighbours differ by at most 1 while |d| <= steps.
        int value = a.rgb[c] + (2 * d * along + (d >= 0 ? steps : -steps)) / (2 * steps);
        pal[static_cast<std::size_t>(i * 3 + c)] = static_cast<std::uint8_t>(value);
      }
    }
  }
  return pal;
}
