/*
 * Builds the two default DAC tables, three bytes an entry with components from 0 to 63. Each table
 * is made on the first call of its accessor and kept in a function static, so later calls return a
 * reference to the same constant data.
 */
#include "pc/video/vga_palettes.h"

namespace pc {

namespace {

DacTable Make256ColourPalette() {
  DacTable t{};
  auto set = [&t](int i, int r, int g, int b) {
    t[i * 3] = static_cast<std::uint8_t>(r);
    t[i * 3 + 1] = static_cast<std::uint8_t>(g);
    t[i * 3 + 2] = static_cast<std::uint8_t>(b);
  };
  static constexpr std::uint8_t kText[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) set(i, kText[i][0], kText[i][1], kText[i][2]);
  static constexpr std::uint8_t kGrey[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                             28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) set(16 + i, kGrey[i], kGrey[i], kGrey[i]);
  // One row per block, indexed by the level numbers in kWheel. Within each group of three rows the
  // top level stays the same (63, 28, 16) while the lowest rises, so the colours turn paler.
  static constexpr std::uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The colour wheel as level numbers (red, green, blue), 24 steps.
  static constexpr std::uint8_t kWheel[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  // Block 1, step 8 is entry 32 + 24 + 8 = 64 with levels 4, 0, 0, giving 63, 31, 31. The last
  // entry written is 247.
  for (int block = 0; block < 9; ++block) {
    for (int step = 0; step < 24; ++step) {
      const auto& a = kLevels[block];
      set(32 + block * 24 + step, a[kWheel[step][0]], a[kWheel[step][1]], a[kWheel[step][2]]);
    }
  }
  return t;  // 248-255 stay black
}

DacTable MakeTextPalette() {
  DacTable t{};
  for (int i = 0; i < 64; ++i) {
    auto bit = [i](int n) { return (i >> n) & 1; };
    // Bits 0-2 add 42 to blue, green and red, bits 3-5 add 21 to the same three. Entry 14h has
    // bits 2 and 4 set: red 42, green 21, blue 0, a brown.
    t[i * 3] = static_cast<std::uint8_t>(42 * bit(2) + 21 * bit(5));
    t[i * 3 + 1] = static_cast<std::uint8_t>(42 * bit(1) + 21 * bit(4));
    t[i * 3 + 2] = static_cast<std::uint8_t>(42 * bit(0) + 21 * bit(3));
  }
  return t;
}

}  // namespace

const DacTable& Default256ColourPalette() {
  static const DacTable table = Make256ColourPalette();
  return table;
}

const DacTable& DefaultTextPalette() {
  static const DacTable table = MakeTextPalette();
  return table;
}

}  // namespace pc
