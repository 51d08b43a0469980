#include "host/picture_scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
  const char* what;
  int width, height;  // the source
  int toWidth, toHeight;
  std::vector<int> rows;  // the source row each output row shows
};

TEST(PictureScalerTest, EnlargesByWholeMultiplesAcrossAndNearestRowsDown) {
  const Case cases[] = {
      {"unchanged", 3, 2, 3, 2, {0, 1}},
      {"doubled", 3, 2, 6, 4, {0, 0, 1, 1}},
      {"tripled", 2, 2, 6, 6, {0, 0, 0, 1, 1, 1}},
      {"four times", 2, 1, 8, 4, {0, 0, 0, 0}},
      {"five times", 2, 1, 10, 5, {0, 0, 0, 0, 0}},
      // 5 rows to 6, as 200 to 240 at 4:3: the middle row is the one shown twice.
      {"stretched down only", 2, 5, 2, 6, {0, 1, 2, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> from;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) from.push_back(static_cast<std::uint32_t>(y * 100 + x));
    // Rows two pixels longer than the picture: the padding is left alone.
    const int stride = c.toWidth + 2;
    constexpr std::uint32_t kPadding = 0xDEADBEEF;
    std::vector<std::uint32_t> to(static_cast<std::size_t>(stride * c.toHeight), kPadding);
    host::ScalePicture(from.data(), c.width, c.height,
                       {to.data(), static_cast<std::ptrdiff_t>(stride * 4), c.toWidth, c.toHeight});
    const int across = c.toWidth / c.width;
    for (int y = 0; y < c.toHeight; ++y) {
      for (int x = 0; x < c.toWidth; ++x)
        ASSERT_EQ(
            to[static_cast<std::size_t>(y * stride + x)],
            static_cast<std::uint32_t>(c.rows[static_cast<std::size_t>(y)] * 100 + x / across))
            << "at " << x << "," << y;
      EXPECT_EQ(to[static_cast<std::size_t>(y * stride + c.toWidth)], kPadding);
      EXPECT_EQ(to[static_cast<std::size_t>(y * stride + c.toWidth + 1)], kPadding);
    }
  }
}

}  // namespace
