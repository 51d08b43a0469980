#include "graphics/bitmaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "graphics/modex.h"
#include "graphics_fixture.h"
#include "runtime/heap.h"

namespace gfxtest {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

// A bitmap whose every pixel tells where it belongs in the bitmap.
std::uint8_t Tag(int c, int row) {
  return static_cast<std::uint8_t>(1 + (c * 3 + row * 41) % 250);
}

class BitmapTest : public GraphicsTest {
 protected:
  void SetUp() override { ASSERT_EQ(SetModeX(320, 200), 4); }

  Bitmap MakeBitmap(int byteWidth, int height, bool holes = false) {
    Bitmap bm{static_cast<std::uint8_t>(byteWidth), static_cast<std::uint8_t>(height), nullptr};
    bm.Pixels = rt::GetMem(static_cast<std::uint32_t>(4 * byteWidth * height));
    for (int row = 0; row < height; ++row)
      for (int c = 0; c < 4 * byteWidth; ++c)
        bm.Pixels[(c % 4) * byteWidth * height + row * byteWidth + c / 4] =
            holes && (c + row) % 3 == 0 ? 0 : Tag(c, row);
    return bm;
  }

  // Puts the bitmap on a cleared page 0 and returns the screen pixels it changed, checking that
  // each one shows the bitmap pixel that belongs there.
  PixelSet Drawn(const std::function<void()>& put, int x, int y, int width = 320,
                 int height = 200) {
    ClearPlanes();
    put();
    PixelSet drawn;
    for (int sy = 0; sy < height; ++sy)
      for (int sx = 0; sx < width; ++sx) {
        std::uint8_t v = Pixel(0, sx, sy);
        if (v == 0) continue;
        drawn.insert({sx, sy});
        EXPECT_EQ(v, Tag(sx - x, sy - y)) << "screen (" << sx << ", " << sy << ")";
      }
    return drawn;
  }

  // The pixels of a bitmap at (x, y) whose screen x and y fall in the given ranges.
  static PixelSet Expected(int x, int y, int byteWidth, int height, int xFrom, int xTo, int yFrom,
                           int yTo) {
    PixelSet out;
    for (int row = 0; row < height; ++row)
      for (int c = 0; c < 4 * byteWidth; ++c) {
        int sx = x + c, sy = y + row;
        if (sx >= xFrom && sx <= xTo && sy >= yFrom && sy <= yTo) out.insert({sx, sy});
      }
    return out;
  }
};

TEST_F(BitmapTest, GetThenPutMovesPlanesWithTheColumn) {
  for (int x = 0; x < 16; ++x) SetPixelDirect(0, x, 0, static_cast<std::uint8_t>(100 + x));
  std::uint8_t pixels[8] = {};
  Bitmap bm{0, 0, pixels};
  GetBitmap(1, 0, 9, 1, bm);
  EXPECT_EQ(bm.ByteWidth, 2);
  EXPECT_EQ(bm.Height, 1);
  // Block 0 holds bitmap columns 0 and 4: screen pixels 1 and 5.
  EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 8),
            (std::vector<std::uint8_t>{101, 105, 102, 106, 103, 107, 104, 108}));
  StartTrace();
  PutBitmap(6, 50, bm);
  EXPECT_EQ(MapMaskWrites(), (std::vector<int>{4, 8, 1, 2}));
  for (int x = 4; x < 16; ++x)
    EXPECT_EQ(Pixel(0, x, 50), x >= 6 && x < 14 ? 101 + (x - 6) : 0) << x;
}

struct ClipCase {
  const char* what;
  void (*put)(std::int16_t, std::int16_t, const Bitmap&);
  int x, y, byteWidth, height;
  int xFrom, xTo, yFrom, yTo;  // the screen pixels that must be drawn (all of the bitmap's)
};

// Adapters that give every clipped put the same shape for the table.
void ClipX(std::int16_t x, std::int16_t y, const Bitmap& b) {
  PutBitmapClipX(x, static_cast<std::uint16_t>(y), b);
}
void ClipY(std::int16_t x, std::int16_t y, const Bitmap& b) {
  PutBitmapClipY(static_cast<std::uint16_t>(x), y, b);
}

TEST_F(BitmapTest, ClippedPutsCutAtTheEdgesWithThePlaneWrap) {
  const int none = 1000;  // an empty range
  const ClipCase cases[] = {
      // Left edge at column 0: pixels left of 0 go, the plane wrap takes one more byte along.
      {"left x=-5", ClipX, -5, 3, 10, 2, 0, 319, 0, 199},
      {"left x=-36", ClipX, -36, 3, 10, 2, 0, 3, 0, 199},
      // Only the blocks after the plane wrap reach column 0: their pixels are still drawn.
      {"left x=-37 keeps 3", ClipX, -37, 3, 10, 2, 0, 319, 0, 199},
      {"left x=-39 keeps 1", ClipX, -39, 3, 10, 2, 0, 319, 0, 199},
      {"left x=-40 hides all", ClipX, -40, 3, 10, 2, none, none, none, none},
      // Right edge at column 80.
      {"right x=316", ClipX, 316, 3, 2, 2, 0, 319, 0, 199},
      {"right x=317", ClipX, 317, 3, 2, 2, 0, 319, 0, 199},
      {"right x=313", ClipX, 313, 3, 2, 2, 0, 319, 0, 199},
      {"right x=310", ClipX, 310, 3, 2, 2, 0, 319, 0, 199},
      {"right x=320 hides all", ClipX, 320, 3, 2, 2, none, none, none, none},
      // Top and bottom with the clip rectangle's rows 10 to 189.
      {"top y=5", ClipY, 40, 5, 2, 20, 0, 319, 10, 199},
      {"bottom y=180", ClipY, 40, 180, 2, 20, 0, 319, 0, 189},
      {"top y=-9", ClipY, 40, -9, 2, 20, 0, 319, 10, 199},
      {"top y=-10 hides all", ClipY, 40, -10, 2, 20, none, none, none, none},
      {"bottom y=190 hides all", ClipY, 40, 190, 2, 20, none, none, none, none},
      // Cut at the top and still at the bottom: rows 10 to 189 of a tall bitmap.
      {"tall xy", PutBitmapClipXY, 8, 0, 2, 200, 0, 319, 10, 189},
      {"tall narrow xy", PutBitmapClipXY, 100, 0, 1, 200, 0, 319, 10, 189},
      {"corner xy", PutBitmapClipXY, -6, 5, 3, 10, 0, 319, 10, 189},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.put == ClipY || c.put == PutBitmapClipXY) {
      SetClipRect(0, 10, 80, 190);
    } else {
      SetClipRect(0, 0, 80, 200);
    }
    Bitmap bm = MakeBitmap(c.byteWidth, c.height);
    PixelSet drawn =
        Drawn([&] { c.put(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), bm); },
              c.x, c.y);
    EXPECT_EQ(drawn, Expected(c.x, c.y, c.byteWidth, c.height, c.xFrom, c.xTo, c.yFrom, c.yTo));
  }
}

// Every clipped put, opaque and transparent, over positions that cross one edge, both edges or
// none of a clip rectangle smaller than some of the bitmaps: exactly the bitmap's pixels inside
// the rectangle are drawn on the clipped axes.
TEST_F(BitmapTest, ClippedPutsDrawExactlyThePixelsInsideTheClipRectangle) {
  using Put = void (*)(std::int16_t, std::int16_t, const Bitmap&);
  struct Variant {
    const char* name;
    Put put;
    bool clipsX, clipsY;
  };
  const Variant variants[] = {
      {"x", ClipX, true, false},
      {"x transparent",
       [](std::int16_t x, std::int16_t y, const Bitmap& b) {
         PutBitmapClipXTransparent(x, static_cast<std::uint16_t>(y), b);
       },
       true, false},
      {"y", ClipY, false, true},
      {"y transparent",
       [](std::int16_t x, std::int16_t y, const Bitmap& b) {
         PutBitmapClipYTransparent(static_cast<std::uint16_t>(x), y, b);
       },
       false, true},
      {"xy", PutBitmapClipXY, true, true},
      {"xy transparent", PutBitmapClipXYTransparent, true, true},
  };
  // Pixel columns 20 to 47, rows 20 to 39.
  const int left = 5, top = 20, right = 12, bottom = 40;
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 5}, {3, 4}, {9, 30}};
  for (auto [byteWidth, height] : sizes) {
    Bitmap bm = MakeBitmap(byteWidth, height);
    for (const Variant& v : variants) {
      const std::vector<int> xs = v.clipsX ? std::vector<int>{-37, -3, 0,  9,  11, 13, 14, 15, 17,
                                                              18,  19, 21, 22, 35, 45, 46, 47, 48}
                                           : std::vector<int>{30};
      const std::vector<int> ys = v.clipsY
                                      ? std::vector<int>{-31, -5, 10, 16, 17, 19, 21, 37, 39, 40}
                                      : std::vector<int>{50};
      for (int x : xs)
        for (int y : ys) {
          SCOPED_TRACE(testing::Message() << v.name << " " << byteWidth << "x" << height << " at ("
                                          << x << ", " << y << ")");
          SetClipRect(left, top, right, bottom);
          PixelSet drawn =
              Drawn([&] { v.put(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), bm); },
                    x, y, 96, 96);
          ASSERT_EQ(drawn, Expected(x, y, byteWidth, height, v.clipsX ? 4 * left : -1000,
                                    v.clipsX ? 4 * right - 1 : 1000, v.clipsY ? top : -1000,
                                    v.clipsY ? bottom - 1 : 1000));
        }
    }
  }
}

// x div 4 = LeftClip - ByteWidth with x mod 4 > 0: the blocks before the plane wrap lie wholly
// left of the rectangle, but those after it reach one column into it.
TEST_F(BitmapTest, LeftCutOfAllButTheWrappedColumnStillDrawsThatColumn) {
  SetClipRect(5, 0, 80, 200);
  Bitmap bm = MakeBitmap(3, 4);
  for (int x : {9, 10, 11}) {
    SCOPED_TRACE(x);
    PixelSet drawn = Drawn([&] { PutBitmapClipX(static_cast<std::int16_t>(x), 30, bm); }, x, 30);
    EXPECT_EQ(drawn, Expected(x, 30, 3, 4, 20, 319, 0, 199));
    EXPECT_EQ(drawn.size(), static_cast<std::size_t>(4 * (x - 8)));
  }
}

TEST_F(BitmapTest, RightCutDropsTheBlocksPastTheEdgeAfterTheWrap) {
  // x = 317, W = 2: blocks 0 to 2 land in column 79, block 3 would start column 80.
  SetClipRect(0, 0, 80, 200);
  Bitmap bm = MakeBitmap(2, 1);
  StartTrace();
  PutBitmapClipX(317, 7, bm);
  EXPECT_EQ(MapMaskWrites(), (std::vector<int>{2, 4, 8, 1}));
  PixelSet drawn;
  for (int x = 0; x < 320; ++x)
    if (Pixel(0, x, 7) != 0) drawn.insert({x, 7});
  EXPECT_EQ(drawn, (PixelSet{{317, 7}, {318, 7}, {319, 7}}));
  EXPECT_EQ(Pixel(0, 0, 8), 0);  // nothing wrapped into the next row
}

TEST_F(BitmapTest, TransparentPutsSkipColourZeroOpaquePutsWriteIt) {
  using Put = void (*)(std::int16_t, std::int16_t, const Bitmap&);
  struct Variant {
    const char* name;
    Put put;
    bool transparent;
  };
  const Variant variants[] = {
      {"unclipped",
       [](std::int16_t x, std::int16_t y, const Bitmap& b) {
         PutBitmap(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), b);
       },
       false},
      {"unclipped transparent",
       [](std::int16_t x, std::int16_t y, const Bitmap& b) {
         PutBitmapTransparent(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), b);
       },
       true},
      {"x", ClipX, false},
      {"x transparent",
       [](std::int16_t x, std::int16_t y, const Bitmap& b) {
         PutBitmapClipXTransparent(x, static_cast<std::uint16_t>(y), b);
       },
       true},
      {"y", ClipY, false},
      {"y transparent",
       [](std::int16_t x, std::int16_t y, const Bitmap& b) {
         PutBitmapClipYTransparent(static_cast<std::uint16_t>(x), y, b);
       },
       true},
      {"xy", PutBitmapClipXY, false},
      {"xy transparent", PutBitmapClipXYTransparent, true},
  };
  SetClipRect(0, 10, 80, 190);
  Bitmap bm = MakeBitmap(3, 6, true);
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) SetPixelDirect(0, x, y, 0xF0);
    StartTrace();
    v.put(21, 30, bm);
    EXPECT_EQ(MapMaskWrites().size(), 4u);  // once per plane, never per pixel
    for (int row = 0; row < 6; ++row)
      for (int c = 0; c < 12; ++c) {
        bool hole = (c + row) % 3 == 0;
        std::uint8_t expected = hole ? (v.transparent ? 0xF0 : 0) : Tag(c, row);
        ASSERT_EQ(Pixel(0, 21 + c, 30 + row), expected) << c << "," << row;
      }
    EXPECT_EQ(Pixel(0, 20, 30), 0xF0);
    EXPECT_EQ(Pixel(0, 33, 30), 0xF0);
  }
}

TEST_F(BitmapTest, TransparentLeftCutMatchesTheOpaqueOne) {
  SetClipRect(0, 0, 80, 200);
  Bitmap bm = MakeBitmap(5, 3);
  for (int x : {-16, -14, -9, -1}) {
    SCOPED_TRACE(x);
    PixelSet opaque = Drawn([&] { PutBitmapClipX(static_cast<std::int16_t>(x), 40, bm); }, x, 40);
    PixelSet transparent =
        Drawn([&] { PutBitmapClipXTransparent(static_cast<std::int16_t>(x), 40, bm); }, x, 40);
    EXPECT_EQ(opaque, transparent);
    EXPECT_EQ(opaque, Expected(x, 40, 5, 3, 0, 319, 0, 199));
  }
}

}  // namespace
}  // namespace gfxtest
