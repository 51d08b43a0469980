/*
 * Checks lines, filled rectangles and single pixels by what they leave in video memory and by the
 * port and memory writes they make. Pixel x lies in plane x mod 4 at byte x div 4 of its row, so
 * one Map Mask write can cover up to four neighbours, and the expected masks follow from that.
 * Tests that compare pixel sets read them back through Drawn, which recognises a pixel only by a
 * colour other than 0. ClearPlanes therefore has to run between shapes, and StartTrace after it,
 * so that the counts belong to the routine alone.
 */
#include "graphics/drawing.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/screen_state.h"
#include "graphics_fixture.h"

namespace gfxtest {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

class DrawingTest : public GraphicsTest {
 protected:
  void SetUp() override { ASSERT_EQ(SetModeX(320, 200), 4); }
  // Every pixel of page `page` inside the w x h box at the top left that is not 0.
  PixelSet Drawn(int page = 0, int w = 40, int h = 20) {
    // Anything outside the box goes unnoticed, so shapes must fit in 40 x 20 unless the caller
    // passes a larger size.
    PixelSet s;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Pixel(page, x, y) != 0) s.insert({x, y});
    return s;
  }
};

// The masks are listed in the order they are written, bit p standing for plane p.
struct LineCase {
  int x1, y1, x2, y2;
  PixelSet pixels;
  std::vector<int> masks;  // empty: not checked
};

TEST_F(DrawingTest, LinePixelSetsAndMapMaskWrites) {
  // A flat line writes neighbours in the same row and byte together: (0,0)-(5,2) gives planes 0
  // and 1 (03), planes 2 and 3 one row down (0C), then 03 in the next byte. In (0,0)-(4,2) the
  // last two pixels share a row but not a byte, so they need 08 and 01. Steep lines write pixel by
  // pixel, even when the plane repeats. Swapped ends must give the same masks in the same order.
  const LineCase cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}, {0x03, 0x0C, 0x03}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}, {0x01, 0x06, 0x08, 0x01}},
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}, {0x01, 0x06, 0x08, 0x01}},
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}, {1, 1, 2, 2, 4, 4}},
      {2, 5, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}, {1, 1, 2, 2, 4, 4}},
      {7, 7, 7, 7, {{7, 7}}, {0x08}},
      {1, 5, 6, 5, {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}, {0x0E, 0x07}},
      {6, 5, 1, 5, {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}, {0x0E, 0x07}},
      {1, 3, 2, 3, {{1, 3}, {2, 3}}, {0x06}},
      {3,
       0,
       13,
       0,
       {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}},
       {0x08, 0x0F, 0x03}},
      {5, 9, 5, 2, {{5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}, {0x02}},
      // Upwards, x major: the row steps back.
      {0, 4, 6, 1, {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}, {5, 1}, {6, 1}}, {}},
      // 45 degrees runs along x, one byte write per pixel.
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {1, 2, 4, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "DrawLine(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")");
    ClearPlanes();
    StartTrace();
    DrawLine(static_cast<std::uint16_t>(c.x1), static_cast<std::uint16_t>(c.y1),
             static_cast<std::uint16_t>(c.x2), static_cast<std::uint16_t>(c.y2), 9);
    EXPECT_EQ(Drawn(), c.pixels);
    if (!c.masks.empty()) {
      EXPECT_EQ(MapMaskWrites(), c.masks);
    }
    // A vertical line sets the Map Mask once; otherwise one memory write per Map Mask write.
    std::size_t memoryWrites = c.x1 == c.x2 ? c.pixels.size() : MapMaskWrites().size();
    // Byte and word writes count alike: in the line from x = 3 to 13 the two full bytes, pixels 4
    // to 11, go out as one word under a single 0F.
    EXPECT_EQ(video.writes + video.wordWrites, memoryWrites);
    // Every Map Mask write carries its index.
    for (const auto& a : ports) EXPECT_TRUE(a.word && a.port == 0x3C4);
  }
}

TEST_F(DrawingTest, LinesAreTheSameBothWaysAndHitBothEnds) {
  // All ends lie inside the 40 x 20 box that Drawn reads, otherwise the pixel count below would
  // fall short.
  const int ends[][4] = {{3, 17, 29, 2},  {0, 0, 31, 19}, {30, 1, 2, 18}, {11, 0, 12, 19},
                         {0, 10, 39, 11}, {39, 19, 0, 0}, {8, 8, 20, 2}};
  for (const auto& e : ends) {
    SCOPED_TRACE(testing::Message() << e[0] << "," << e[1] << " - " << e[2] << "," << e[3]);
    ClearPlanes();
    DrawLine(static_cast<std::uint16_t>(e[0]), static_cast<std::uint16_t>(e[1]),
             static_cast<std::uint16_t>(e[2]), static_cast<std::uint16_t>(e[3]), 5);
    PixelSet forward = Drawn();
    ClearPlanes();
    DrawLine(static_cast<std::uint16_t>(e[2]), static_cast<std::uint16_t>(e[3]),
             static_cast<std::uint16_t>(e[0]), static_cast<std::uint16_t>(e[1]), 5);
    EXPECT_EQ(Drawn(), forward);
    EXPECT_TRUE(forward.count({e[0], e[1]}));
    EXPECT_TRUE(forward.count({e[2], e[3]}));
    // A line has one pixel per step along its longer axis, both ends included: (3,17)-(29,2) spans
    // 26 columns and 15 rows, so 27 pixels.
    std::size_t major =
        static_cast<std::size_t>(std::max(std::abs(e[2] - e[0]), std::abs(e[3] - e[1])));
    EXPECT_EQ(forward.size(), major + 1);
  }
}

TEST_F(DrawingTest, LineGoesToTheActivePage) {
  SetActivePage(2);
  DrawLine(0, 0, 5, 2, 7);
  EXPECT_EQ(Drawn(2), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
  EXPECT_TRUE(Drawn(0).empty());
  EXPECT_EQ(Pixel(2, 4, 2), 7);
}

TEST_F(DrawingTest, FillRectCoversExactlyItsColumnsAndRows) {
  // The ranges take in each start alignment twice with widths 1 to 14, so left and right edges
  // meet in the same byte, in adjacent bytes and with full bytes between them. x2 and y2 are
  // exclusive.
  for (int x1 = 0; x1 < 8; ++x1) {
    for (int x2 = x1 + 1; x2 <= x1 + 14; ++x2) {
      SCOPED_TRACE(testing::Message() << "x1 " << x1 << " x2 " << x2);
      ClearPlanes();
      StartTrace();
      FillRect(static_cast<std::uint16_t>(x1), 3, static_cast<std::uint16_t>(x2), 6, 4);
      PixelSet expected;
      for (int y = 3; y < 6; ++y)
        for (int x = x1; x < x2; ++x) expected.insert({x, y});
      ASSERT_EQ(Drawn(), expected);
      // Index once, then at most three data-port writes a row.
      ASSERT_FALSE(ports.empty());
      EXPECT_EQ(PortWrites().front(), "3C4=02");
      // A row needs at most a left edge, a middle and a right edge: pixels 1 to 9 take the masks
      // 0E, 0F and 03.
      EXPECT_LE(MapMaskWrites().size(), 3u * 3u);
      for (std::size_t i = 1; i < ports.size(); ++i) EXPECT_EQ(ports[i].port, 0x3C5);
    }
  }
}

// Pixels 1 and 2 need the left mask 0E and the right mask 07 at once, 06. Writing with either mask
// alone would also paint pixel 3 or pixel 0.
TEST_F(DrawingTest, FillRectInsideOneByteUsesTheCombinedMask) {
  StartTrace();
  FillRect(1, 0, 3, 1, 6);
  EXPECT_EQ(PortWrites(), (std::vector<std::string>{"3C4=02", "3C5=06"}));
  EXPECT_EQ(video.writes + video.wordWrites, 1u);
  EXPECT_EQ(Drawn(), (PixelSet{{1, 0}, {2, 0}}));
}

TEST_F(DrawingTest, FillRectEmptyOnlySelectsTheIndex) {
  // Equal or reversed bounds are empty. The index write still happens, so even an empty call
  // leaves the sequencer pointing at the Map Mask.
  const int rects[][4] = {{5, 5, 5, 9}, {5, 9, 9, 5}, {9, 5, 5, 9}, {0, 0, 0, 0}};
  for (const auto& r : rects) {
    StartTrace();
    FillRect(static_cast<std::uint16_t>(r[0]), static_cast<std::uint16_t>(r[1]),
             static_cast<std::uint16_t>(r[2]), static_cast<std::uint16_t>(r[3]), 3);
    EXPECT_EQ(PortWrites(), (std::vector<std::string>{"3C4=02"}));
    EXPECT_EQ(video.writes + video.wordWrites, 0u);
  }
  EXPECT_TRUE(Drawn(0, 320, 200).empty());
}

TEST_F(DrawingTest, FillRectWholePageFillsOnlyThatPage) {
  SetActivePage(1);
  FillRect(0, 0, 320, 200, 0xAB);
  for (std::uint32_t a = 0; a < 0x10000; ++a) {
    // Page 1 takes addresses 16000 to 31999, and a filled cell repeats the colour byte once per
    // plane.
    std::uint32_t expected = a >= 16000 && a < 32000 ? 0xABABABABu : 0u;
    ASSERT_EQ(machine.vga().planes().cell(a), expected) << "address " << a;
  }
}

TEST_F(DrawingTest, PutPixelGetPixelAndAddressWrap) {
  StartTrace();
  PutPixel(6, 3, 0x5A);
  // Pixel 6 is in plane 2. Writing takes a bit mask, 1 << 2 = 04, in the Map Mask, while reading
  // takes the plane number 2 itself in Read Map Select, index 4.
  EXPECT_EQ(PortWrites(), (std::vector<std::string>{"3C4=0402"}));
  EXPECT_EQ(Pixel(0, 6, 3), 0x5A);
  StartTrace();
  EXPECT_EQ(GetPixel(6, 3), 0x5A);
  EXPECT_EQ(PortWrites(), (std::vector<std::string>{"3CE=0204"}));
  EXPECT_EQ(machine.vga().graphics(4), 2);
  // Pixel 5 shares the byte address of pixel 6 but lies in plane 1, so a read map left at 2 would
  // return 5Ah.
  EXPECT_EQ(GetPixel(5, 3), 0);
  // Off the right edge lands in the next row.
  PutPixel(320, 0, 0x11);
  EXPECT_EQ(Pixel(0, 0, 1), 0x11);
  EXPECT_EQ(GetPixel(0, 1), 0x11);
  // Past the last page the offset wraps modulo 65536: 48000 + 220 * 80 = 65600 -> 64.
  SetActivePage(3);
  PutPixel(1, 220, 0x22);
  EXPECT_EQ(machine.vga().planes().planeByte(1, 64), 0x22);
  EXPECT_EQ(GetPixel(1, 220), 0x22);
  SetActivePage(0);
  // The wrapped byte is also reachable from page 0: 257 div 4 = 64 and 257 mod 4 = 1.
  EXPECT_EQ(GetPixel(257, 0), 0x22);
}

}  // namespace
}  // namespace gfxtest
