/*
 * Checks the copy and clear routines against a model of video memory: a test snapshots all 65536
 * addresses, applies the wanted change to the snapshot, runs the routine and asks for the first
 * address that differs. One 32-bit cell holds the four plane bytes of an address, plane 0 lowest,
 * so a stray write to another plane or page shows up too. Several tests also call StartTrace right
 * before the routine and compare its port writes and memory access counts. The expected state must
 * be built before the routine runs, since it derives from what memory holds at that moment.
 */
#include "graphics/copies.h"

#include <gtest/gtest.h>

#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/screen_state.h"
#include "graphics_fixture.h"

namespace gfxtest {
namespace {

using Cells = std::vector<std::uint32_t>;

class CopiesTest : public GraphicsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SetModeX(320, 200), 4);
    FillPlanesWithPattern();
  }
  Cells Snapshot() {
    Cells c(0x10000);
    for (std::uint32_t a = 0; a < 0x10000; ++a) c[a] = machine.vga().planes().cell(a);
    return c;
  }
  static void CopyPlaneByte(Cells& to, std::uint32_t toAddress, const Cells& from,
                            std::uint32_t fromAddress, int plane) {
    // Plane p sits in bits 8p to 8p+7, so plane 2 gives the mask 00FF0000h and the other three
    // bytes of the cell survive. Both addresses wrap at 64K like a 16-bit offset.
    std::uint32_t mask = 0xFFu << (8 * plane);
    std::uint32_t& cell = to[toAddress & 0xFFFF];
    cell = (cell & ~mask) | (from[fromAddress & 0xFFFF] & mask);
  }
  // The first address where the planes differ from `expected`, or -1.
  long FirstDifference(const Cells& expected) {
    for (std::uint32_t a = 0; a < 0x10000; ++a)
      if (machine.vga().planes().cell(a) != expected[a]) return a;
    return -1;
  }
};

// x2 and y2 are exclusive here, unlike in InPageCase below.
struct RectCase {
  int x1, y1, x2, y2, dx, dy, sourcePage, destPage;
};

// What CopyRect must leave: each source pixel keeps its plane and lands dx div 4 columns on.
Cells ExpectedCopyRect(const Cells& before, const RectCase& c, std::uint32_t pageSize) {
  // Pixels are read from `before` and written to `after`, so the result does not depend on the
  // order of the loops.
  Cells after = before;
  for (int r = 0; r < c.y2 - c.y1; ++r) {
    std::uint32_t s = c.sourcePage * pageSize + static_cast<std::uint32_t>(c.y1 + r) * 80;
    std::uint32_t d = c.destPage * pageSize + static_cast<std::uint32_t>(c.dy + r) * 80;
    for (int x = c.x1; x < c.x2; ++x) {
      std::uint32_t from = s + static_cast<std::uint32_t>(x / 4);
      // For x1 = 2, dx = 41 the pixel at x = 2 moves from column 0 to column 10 and stays in plane
      // 2, so it shows at x = 42, not 41. The low two bits of dx have no effect.
      std::uint32_t to = d + static_cast<std::uint32_t>(c.dx / 4 + x / 4 - c.x1 / 4);
      std::uint32_t mask = 0xFFu << (8 * (x % 4));
      after[to & 0xFFFF] = (after[to & 0xFFFF] & ~mask) | (before[from & 0xFFFF] & mask);
    }
  }
  return after;
}

TEST_F(CopiesTest, CopyRectKeepsEachPixelsPlane) {
  const RectCase cases[] = {
      {1, 0, 3, 1, 1, 0, 1, 0},          {0, 0, 85, 1, 0, 0, 1, 0},
      {79, 0, 165, 1, 80, 0, 1, 0},      {300, 0, 310, 1, 300, 0, 1, 0},
      {2, 5, 3, 9, 41, 7, 2, 3},         {0, 0, 85, 200, 0, 0, 1, 0},
      {79, 0, 165, 50, 80, 150, 1, 0},   {159, 0, 245, 120, 160, 80, 1, 0},
      {239, 0, 320, 200, 240, 0, 1, 0},  // the last column of row 199 goes to page 1
      {239, 0, 320, 37, 240, 163, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "CopyRect(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ", "
                 << c.dx << ", " << c.dy << ", " << c.sourcePage << ", " << c.destPage << ")");
    // Memory is not refilled between cases, so the model starts from whatever the previous copy
    // left.
    Cells expected = ExpectedCopyRect(Snapshot(), c, 16000);
    CopyRect(static_cast<std::uint16_t>(c.x1), static_cast<std::uint16_t>(c.y1),
             static_cast<std::uint16_t>(c.x2), static_cast<std::uint16_t>(c.y2),
             static_cast<std::uint16_t>(c.dx), static_cast<std::uint16_t>(c.dy),
             static_cast<std::uint8_t>(c.sourcePage), static_cast<std::uint8_t>(c.destPage), 320,
             320);
    EXPECT_EQ(FirstDifference(expected), -1);
    // The Bit Mask register must be back at FFh. Left at 0, later processor writes would store the
    // latches instead of their own data.
    EXPECT_EQ(machine.vga().graphics(8), 0xFF);
  }
}

// With the Bit Mask at 0 a write stores the four latches loaded by the read before it, and the Map
// Mask picks the planes that take them. Only the data port 3C5h is written for the masks, so the
// sequencer index must already be 2 on entry.
TEST_F(CopiesTest, CopyRectEdgeMasksAndColumnCount) {
  struct MaskCase {
    int x1, x2;
    std::vector<std::string> writes;
    std::uint64_t reads;
  };
  // Pixels 79 to 164 span bytes 19 to 41: plane 3 alone (08), 21 full bytes under one 0F, then
  // plane 0 (01), hence 23 reads. Pixels 1 and 2 share one byte, so the left mask 0E and the right
  // mask 07 combine to 06. Pixels 5 to 8 have no full byte between the edges, and the middle mask
  // is not written.
  const MaskCase cases[] = {
      {1, 3, {"3CE=0008", "3C5=06", "3CF=FF"}, 1},
      {0, 85, {"3CE=0008", "3C5=0F", "3C5=0F", "3C5=01", "3CF=FF"}, 22},
      {79, 165, {"3CE=0008", "3C5=08", "3C5=0F", "3C5=01", "3CF=FF"}, 23},
      {300, 310, {"3CE=0008", "3C5=0F", "3C5=0F", "3C5=03", "3CF=FF"}, 3},
      {5, 9, {"3CE=0008", "3C5=0E", "3C5=01", "3CF=FF"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x1 " << c.x1 << " x2 " << c.x2);
    StartTrace();
    CopyRect(static_cast<std::uint16_t>(c.x1), 0, static_cast<std::uint16_t>(c.x2), 1, 0, 0, 1, 0,
             320, 320);
    EXPECT_EQ(PortWrites(), c.writes);
    EXPECT_EQ(video.reads, c.reads);
    EXPECT_EQ(video.writes, c.reads);
  }
}

TEST_F(CopiesTest, CopyRectWithOtherRowPitches) {
  // A 640-pixel-wide source area on page 1 to a 160-pixel-wide one on page 2.
  Cells expected = Snapshot();
  Cells before = expected;
  // Rows are 160 bytes apart in the source and 40 in the target, while pages still start 16000
  // apart. Pixel (10, 2) goes from 16000 + 320 + 2 = 16322 to 32000 + 160 + 1 = 32161, in plane 2.
  for (int r = 0; r < 3; ++r)
    for (int x = 10; x < 30; ++x)
      CopyPlaneByte(expected, 2 * 16000 + static_cast<std::uint32_t>(4 + r) * 40 + 1 + x / 4 - 2,
                    before, 16000 + static_cast<std::uint32_t>(2 + r) * 160 + x / 4, x % 4);
  CopyRect(10, 2, 30, 5, 4, 4, 1, 2, 640, 160);
  EXPECT_EQ(FirstDifference(expected), -1);
}

TEST_F(CopiesTest, EmptyCopyRectTouchesNothing) {
  // In order: no width, no height, y2 above y1, x2 left of x1. The reversed ones must count as
  // empty too, not wrap to a huge unsigned size.
  const int rects[][4] = {{5, 0, 5, 9}, {5, 9, 9, 9}, {5, 9, 9, 2}, {9, 0, 5, 9}};
  Cells before = Snapshot();
  for (const auto& r : rects) {
    StartTrace();
    CopyRect(static_cast<std::uint16_t>(r[0]), static_cast<std::uint16_t>(r[1]),
             static_cast<std::uint16_t>(r[2]), static_cast<std::uint16_t>(r[3]), 0, 0, 1, 0, 320,
             320);
    EXPECT_TRUE(ports.empty());
    EXPECT_EQ(video.reads + video.writes + video.wordWrites, 0u);
  }
  EXPECT_EQ(FirstDifference(before), -1);
}

TEST_F(CopiesTest, ClearActivePageClearsOnlyThatPage) {
  SetActivePage(2);
  Cells expected = Snapshot();
  for (std::uint32_t a = 32000; a < 48000; ++a) expected[a] = 0;
  StartTrace();
  ClearActivePage();
  // One word write selects index 2 and enables all four planes, so the clear does not depend on an
  // earlier mask.
  EXPECT_EQ(PortWrites(), (std::vector<std::string>{"3C4=0F02"}));
  EXPECT_EQ(FirstDifference(expected), -1);
}

TEST_F(CopiesTest, CopyPageCopiesAllPlanesOrNothing) {
  Cells before = Snapshot();
  // A page copied onto itself or a page number above 3 must return before any port or memory
  // access.
  for (auto [s, d] : {std::pair{1, 1}, std::pair{0, 4}, std::pair{4, 0}, std::pair{7, 7}}) {
    StartTrace();
    CopyPage(static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(d));
    EXPECT_TRUE(ports.empty());
    EXPECT_EQ(video.reads + video.writes, 0u);
  }
  EXPECT_EQ(FirstDifference(before), -1);

  Cells expected = before;
  for (std::uint32_t a = 0; a < 16000; ++a) expected[32000 + a] = before[16000 + a];
  StartTrace();
  CopyPage(1, 2);
  EXPECT_EQ(PortWrites(), (std::vector<std::string>{"3CE=0008", "3C5=0F", "3CF=FF"}));
  // One read loads all four planes, so 64000 pixels take 16000 reads.
  EXPECT_EQ(video.reads, 16000u);
  EXPECT_EQ(FirstDifference(expected), -1);
}

struct InPageCase {
  int x1, y1, x2, y2, dx, dy;
};

// Source and target may overlap in either direction, so the routine has to choose its row and
// column order to avoid reading bytes it has already overwritten. The model avoids the question by
// reading from `before`.
TEST_F(CopiesTest, CopyRectInPageEqualsACopyThroughABuffer) {
  const InPageCase cases[] = {
      {0, 1, 316, 199, 0, 0},  // up one row; row 199 keeps its content
      {0, 0, 316, 198, 0, 1},  // down one row, bottom row first
      {4, 0, 100, 9, 8, 0},    // right, each row from its right end
      {8, 0, 100, 9, 4, 0},    // left
      {4, 3, 50, 20, 8, 6},   {8, 6, 50, 20, 4, 3},    {8, 3, 50, 20, 4, 6},
      {4, 6, 50, 20, 8, 3},   {0, 10, 319, 12, 0, 50},  // x2 = 319 copies 81 columns
  };
  SetActivePage(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "CopyRectInPage(" << c.x1 << ", " << c.y1 << ", " << c.x2
                                    << ", " << c.y2 << ", " << c.dx << ", " << c.dy << ")");
    Cells before = Snapshot();
    Cells expected = before;
    // Whole four-pixel columns are copied, without edge masks. x1 = 4, x2 = 50 gives 13 - 1 + 1 =
    // 13 columns; x1 = 0, x2 = 319 gives 80 + 1 = 81, one more than a row holds, so the last one
    // is the first column of the next row. y2 is inclusive, hence the <= below.
    int columns = (c.x2 + 3) / 4 - c.x1 / 4 + 1;
    for (int r = 0; r <= c.y2 - c.y1; ++r)
      for (int col = 0; col < columns; ++col)
        expected[16000 + static_cast<std::uint32_t>((c.dy + r) * 80 + c.dx / 4 + col)] =
            before[16000 + static_cast<std::uint32_t>((c.y1 + r) * 80 + c.x1 / 4 + col)];
    StartTrace();
    CopyRectInPage(static_cast<std::uint16_t>(c.x1), static_cast<std::uint16_t>(c.y1),
                   static_cast<std::uint16_t>(c.x2), static_cast<std::uint16_t>(c.y2),
                   static_cast<std::uint16_t>(c.dx), static_cast<std::uint16_t>(c.dy));
    EXPECT_EQ(FirstDifference(expected), -1);
    // The masks are set once for the whole rectangle, whatever the direction of the copy.
    EXPECT_EQ(PortWrites(), (std::vector<std::string>{"3C4=0F02", "3CE=0008", "3CF=FF"}));
    EXPECT_EQ(video.reads, static_cast<std::uint64_t>(columns * (c.y2 - c.y1 + 1)));
  }
}

}  // namespace
}  // namespace gfxtest
