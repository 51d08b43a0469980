#include "host/frontends/picture_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Case {
  const char* what;
  int width, height;  // the source
  int toWidth, toHeight;
  std::vector<int> rows;  // the source row each output row shows
  int left = 0;           // pixels of padding before each output row
};

// A colour of its own for each source pixel, all three bytes telling it apart.
std::uint8_t Red(int x, int y) {
  return static_cast<std::uint8_t>(16 * y + x);
}
std::uint8_t Green(int x, int y) {
  return static_cast<std::uint8_t>(255 - 16 * y - x);
}
std::uint8_t Blue(int x, int y) {
  return static_cast<std::uint8_t>(64 + 3 * x + 5 * y);
}

TEST(PictureScalerTest, EnlargesByWholeMultiplesAcrossAndNearestRowsDownIntoWindowPixels) {
  const Case cases[] = {
      {"unchanged", 3, 2, 3, 2, {0, 1}},
      {"doubled", 3, 2, 6, 4, {0, 0, 1, 1}},
      {"tripled", 2, 2, 6, 6, {0, 0, 0, 1, 1, 1}},
      {"four times", 2, 1, 8, 4, {0, 0, 0, 0}},
      {"five times", 2, 1, 10, 5, {0, 0, 0, 0, 0}},
      // 5 rows to 6, as 200 to 240 at 4:3: the middle row is the one shown twice.
      {"stretched down only", 2, 5, 2, 6, {0, 1, 2, 2, 3, 4}},
      // Rows that start and end between two 16-byte boundaries, as in a letterboxed window.
      {"tripled, off the boundaries", 7, 2, 21, 6, {0, 0, 0, 1, 1, 1}, 1},
      {"doubled, off the boundaries", 9, 3, 18, 6, {0, 0, 1, 1, 2, 2}, 3},
      {"tripled, rows of many whole stores", 21, 2, 63, 6, {0, 0, 0, 1, 1, 1}, 5},
  };
  // The stores this processor has, and the narrow ones every processor of the kind has.
  for (host::RowStores stores : {host::RowStores::kWidest, host::RowStores::k16Bytes}) {
    SCOPED_TRACE(stores == host::RowStores::kWidest ? "widest stores" : "16-byte stores");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<std::uint8_t> from;
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          from.insert(from.end(), {Red(x, y), Green(x, y), Blue(x, y)});
      // Rows longer than the picture on both sides: the padding is left alone.
      const int stride = c.left + c.toWidth + 2;
      constexpr std::uint32_t kPadding = 0xDEADBEEF;
      std::vector<std::uint32_t> to(static_cast<std::size_t>(stride * c.toHeight), kPadding);
      host::ScalePicture(
          from.data(), c.width, c.height,
          {to.data() + c.left, static_cast<std::ptrdiff_t>(stride * 4), c.toWidth, c.toHeight},
          stores);
      const int across = c.toWidth / c.width;
      for (int y = 0; y < c.toHeight; ++y) {
        const std::uint32_t* row = to.data() + static_cast<std::size_t>(y * stride);
        for (int x = 0; x < c.left; ++x) EXPECT_EQ(row[x], kPadding) << "at " << x << "," << y;
        for (int x = 0; x < c.toWidth; ++x) {
          const int sx = x / across, sy = c.rows[static_cast<std::size_t>(y)];
          const std::uint32_t want = 0xFF000000u | std::uint32_t{Red(sx, sy)} << 16 |
                                     std::uint32_t{Green(sx, sy)} << 8 | Blue(sx, sy);
          ASSERT_EQ(row[c.left + x], want) << "at " << x << "," << y;
        }
        EXPECT_EQ(row[c.left + c.toWidth], kPadding);
        EXPECT_EQ(row[c.left + c.toWidth + 1], kPadding);
      }
    }
  }
}

}  // namespace
