#include "tools/mkblitto/picture.h"

#include <algorithm>
#include <cmath>

namespace blitto {

namespace {

// Entries of the picture's parts; 200 is BLITTO's background, 0 the holes.
constexpr int kSkyFirst = 1;     // 100 entries, one per row
constexpr int kSunFirst = 101;   // 80 entries, one per half pixel of radius
constexpr int kHillFirst = 181;  // 16 entries
constexpr std::uint8_t kOutline = 199;

constexpr double kSunX = 60, kSunY = 46, kSunRadius = 38;

std::uint8_t Component(double v) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 63));
}

void SetEntry(std::array<std::uint8_t, 768>& pal, int entry, double r, double g, double b) {
  pal[static_cast<std::size_t>(entry) * 3] = Component(r);
  pal[static_cast<std::size_t>(entry) * 3 + 1] = Component(g);
  pal[static_cast<std::size_t>(entry) * 3 + 2] = Component(b);
}

std::array<std::uint8_t, 768> MakePalette() {
  std::array<std::uint8_t, 768> pal{};
  for (int i = 0; i < 100; ++i) {  // night blue at the top to dusk orange at the horizon
    double t = i / 99.0;
    SetEntry(pal, kSkyFirst + i, 8 + 52 * t, 6 + 26 * t, 30 - 18 * t);
  }
  for (int i = 0; i < 80; ++i) {  // white-yellow core to deep red rim
    double t = i / 79.0;
    SetEntry(pal, kSunFirst + i, 63 - 10 * t, 62 - 50 * t, 40 - 40 * t);
  }
  for (int i = 0; i < 16; ++i) SetEntry(pal, kHillFirst + i, 4 + i, 20 + 2 * i, 6 + i / 2.0);
  SetEntry(pal, kOutline, 63, 63, 63);
  SetEntry(pal, kBackgroundEntry, 6, 16, 22);
  for (int i = 201; i < 256; ++i) SetEntry(pal, i, (i - 201) * 1.1, 0, 30);
  return pal;
}

// The picture's own shape: a rounded card, outside which it is transparent.
bool OutsideCard(int x, int y) {
  constexpr int kCorner = 14;
  int dx = std::max({kCorner - x, x - (kWidth - 1 - kCorner), 0});
  int dy = std::max({kCorner - y, y - (kHeight - 1 - kCorner), 0});
  return dx * dx + dy * dy > kCorner * kCorner;
}

std::uint8_t PixelAt(int x, int y) {
  if (OutsideCard(x, y)) return 0;
  if (!OutsideCard(x - 2, y) && !OutsideCard(x + 2, y) && !OutsideCard(x, y - 2) &&
      !OutsideCard(x, y + 2)) {
    // inside the outline
  } else {
    return kOutline;
  }
  // Rolling hills along the bottom, in bands.
  double hill = 82 + 6 * std::sin(x / 11.0) + 3 * std::sin(x / 4.5 + 1);
  if (y >= hill) return static_cast<std::uint8_t>(kHillFirst + std::min(15, (y - 70) / 2));
  double d = std::hypot(x - kSunX, y - kSunY);
  if (d < kSunRadius) {
    // A transparent ring and a transparent window through the sun.
    if (d >= 24 && d < 28) return 0;
    if (std::abs(x - kSunX) < 6 && std::abs(y - kSunY) < 6) return 0;
    return static_cast<std::uint8_t>(kSunFirst + std::min(79, static_cast<int>(d * 2)));
  }
  // Three transparent stars in the sky.
  static constexpr int kStars[][2] = {{16, 20}, {100, 14}, {96, 40}};
  for (const auto& s : kStars)
    if (std::abs(x - s[0]) + std::abs(y - s[1]) <= 3) return 0;
  return static_cast<std::uint8_t>(kSkyFirst + y);
}

}  // namespace

Picture DrawPicture() {
  Picture p;
  p.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      p.pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = PixelAt(x, y);
  p.palette = MakePalette();
  return p;
}

}  // namespace blitto
