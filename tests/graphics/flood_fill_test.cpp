/*
 * Checks FloodFill by reading the planes back and comparing them with a result obtained another
 * way: counted bytes, circles drawn by other routines, or ReferenceFill working on a copy of the
 * screen. SetUp enters 320x200 with four pages, so page 0 takes 16000 bytes in each plane. Most
 * tests put pixels straight into the planes, take a picture with Screen, run the fill and compare.
 * The last one watches port and memory accesses to see in which order the fill works. Clip x
 * values count bytes of four pixels, while seeds count single pixels.
 */
#include "graphics/flood_fill.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/circles.h"
#include "graphics/modex.h"
#include "graphics/screen_state.h"
#include "graphics_fixture.h"

namespace gfxtest {
namespace {

class FloodFillTest : public GraphicsTest {
 protected:
  void SetUp() override { ASSERT_EQ(SetModeX(320, 200), 4); }
  std::vector<std::uint8_t> Screen(int page = 0) {
    std::vector<std::uint8_t> s;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) s.push_back(Pixel(page, x, y));
    return s;
  }
  // Returns the planes one after another, so offset a of plane p lands at index p * 65536 + a.
  std::vector<std::uint8_t> AllPlanes() {
    std::vector<std::uint8_t> v;
    for (int p = 0; p < 4; ++p)
      for (std::uint32_t a = 0; a < 0x10000; ++a) v.push_back(PlaneByte(p, a));
    return v;
  }
};

// A plain 4-connected fill of a 320 x 200 picture inside a clip box, to compare with.
void ReferenceFill(std::vector<std::uint8_t>& s, int x, int y, std::uint8_t colour, int x1 = 0,
                   int y1 = 0, int x2 = 320, int y2 = 200) {
  // Read before any bounds check, so the seed must lie inside the picture.
  std::uint8_t old = s[y * 320 + x];
  // Without this the loop would not end: a painted pixel would still equal old and be expanded
  // again.
  if (old == colour) return;
  std::vector<std::pair<int, int>> todo{{x, y}};
  while (!todo.empty()) {
    auto [cx, cy] = todo.back();
    todo.pop_back();
    // A pixel can wait in the list several times; the first visit repaints it and later ones fail
    // the old-colour test. The clip test stands first because it keeps the index inside the
    // picture.
    if (cx < x1 || cx >= x2 || cy < y1 || cy >= y2 || s[cy * 320 + cx] != old) continue;
    s[cy * 320 + cx] = colour;
    todo.insert(todo.end(), {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}});
  }
}

TEST_F(FloodFillTest, BlankScreenFillsAllOfPageZeroAndNothingElse) {
  for (auto [x, y] : {std::pair{0, 0}, {319, 199}, {157, 93}, {3, 198}}) {
    ClearPlanes();
    FloodFill(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 9);
    auto planes = AllPlanes();
    std::size_t filled = 0;
    for (int p = 0; p < 4; ++p)
      for (std::uint32_t a = 0; a < 0x10000; ++a) {
        std::uint8_t v = planes[p * 0x10000u + a];
        // Page 0 is 80 bytes by 200 rows, offsets 0 to 15999 in each plane; four planes give the
        // 64000 pixels expected below.
        if (a < 16000) {
          filled += v == 9;
        } else {
          EXPECT_EQ(v, 0) << "plane " << p << " offset " << a;
        }
      }
    EXPECT_EQ(filled, 64000u) << x << "," << y;
  }
}

TEST_F(FloodFillTest, InsideACircleOutlineItFillsTheDiscMinusTheOutline) {
  for (int d = 3; d <= 60; d += 3) {
    // Four neighbouring x values start the circle on each of the four planes in turn.
    for (int x = 100; x < 104; ++x) {
      SCOPED_TRACE(testing::Message() << "diameter " << d << " at x " << x);
      ClearPlanes();
      FillCircle(static_cast<std::uint16_t>(x), 50, static_cast<std::uint16_t>(d), 4);
      DrawCircle(static_cast<std::uint16_t>(x), 50, static_cast<std::uint16_t>(d), 7);
      auto expected = Screen();  // disc 4 with outline 7
      ClearPlanes();
      DrawCircle(static_cast<std::uint16_t>(x), 50, static_cast<std::uint16_t>(d), 7);
      FloodFill(static_cast<std::int16_t>(x + d / 2), static_cast<std::int16_t>(50 + d / 2), 4);
      EXPECT_EQ(Screen(), expected);
    }
  }
}

TEST_F(FloodFillTest, DiagonalNeighboursKeepTheOldColour) {
  // A diagonal wall of colour 1 across the clip rectangle: the fill from below it passes
  // neither the wall nor the corner gaps between its pixels.
  ClearPlanes();
  SetClipRect(0, 0, 8, 32);  // pixels 0..31, rows 0..31
  for (int i = 0; i < 32; ++i) SetPixelDirect(0, i, i, 1);
  auto expected = Screen();
  // The reference counts in pixels, so the clip's 8 bytes become 32 here.
  ReferenceFill(expected, 5, 25, 3, 0, 0, 32, 32);
  FloodFill(5, 25, 3);
  EXPECT_EQ(Screen(), expected);
  EXPECT_EQ(Pixel(0, 11, 10), 0);  // diagonal to the wall and beyond it
  // This pixel and (11, 10) touch at a corner between the wall pixels (10, 10) and (11, 11); the
  // seed (5, 25) is on this side.
  EXPECT_EQ(Pixel(0, 10, 11), 3);
}

TEST_F(FloodFillTest, RandomDotsNeedAGrowingListAndMatchAPlainFill) {
  std::mt19937 rng(7);
  std::bernoulli_distribution dot(0.35);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (dot(rng)) SetPixelDirect(0, x, y, 1);
  // The seed pixel may have received a dot; clearing it makes sure the fill starts on colour 0.
  SetPixelDirect(0, 160, 100, 0);
  auto expected = Screen();
  ReferenceFill(expected, 160, 100, 2);
  FloodFill(160, 100, 2);
  EXPECT_EQ(Screen(), expected);
}

TEST_F(FloodFillTest, ClipEdgesHold) {
  // Pattern bytes are odd, so outside the cleared area no pixel is 0 or already has the fill
  // colour 6.
  FillPlanesWithPattern();
  // A uniform area larger than the clip rectangle on every side.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) SetPixelDirect(0, x, y, 0);
  auto before = Screen();
  SetClipRect(5, 13, 31, 101);  // pixels 20..123, rows 13..100
  FloodFill(60, 60, 6);
  auto after = Screen();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool inside = x >= 20 && x < 124 && y >= 13 && y < 101;
      ASSERT_EQ(after[y * 320 + x], inside ? 6 : before[y * 320 + x]) << x << "," << y;
    }
}

TEST_F(FloodFillTest, NothingChangesForASeedOfTheFillColourOrOutsideTheClip) {
  ClearPlanes();
  StartTrace();
  FloodFill(10, 10, 0);
  EXPECT_EQ(video.writes, 0u);
  SetClipRect(4, 4, 10, 10);  // pixels 16..39, rows 4..9
  // Each seed just misses the clip: left of 16, on the exclusive right edge 40, above row 4, on
  // the exclusive bottom 10, and at a negative x.
  for (auto [x, y] : {std::pair{15, 5}, {40, 5}, {20, 3}, {20, 10}, {-1, 5}}) {
    FloodFill(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 5);
    EXPECT_EQ(video.writes, 0u) << x << "," << y;
  }
}

// Runs are vertical: between two plane selections every memory access is in one column.
TEST_F(FloodFillTest, PlaneRegistersAreSetOncePerVerticalRun) {
  ClearPlanes();
  for (int x = 0; x < 320; x += 7)
    for (int y = x % 5; y < 200; y += 9) SetPixelDirect(0, x, y, 1);
  std::vector<std::pair<bool, std::uint16_t>> trace;  // plane selected / memory offset
  std::size_t mapMasks = 0;
  machine.ports().setObserver([&](const pc::PortAccess& a) {
    // A word write to 3CEh with 4 in its low byte sets the Read Map Select register, which marks
    // the start of a run in the trace.
    if (a.write && a.word && a.port == 0x3CE && (a.value & 0xFF) == 4) trace.push_back({true, 0});
    if (a.write && a.port == 0x3C4) ++mapMasks;
  });
  struct Recorder final : pc::VideoMemory {
    pc::VideoMemory& inner;
    std::vector<std::pair<bool, std::uint16_t>>& t;
    Recorder(pc::VideoMemory& i, std::vector<std::pair<bool, std::uint16_t>>& tr)
        : inner(i), t(tr) {}
    std::uint8_t read(std::uint16_t o) override {
      t.push_back({false, o});
      return inner.read(o);
    }
    void write(std::uint16_t o, std::uint8_t v) override {
      t.push_back({false, o});
      inner.write(o, v);
    }
    void write16(std::uint16_t o, std::uint16_t v) override { inner.write16(o, v); }
  } recorder(machine.vga(), trace);
  machine.attachVideoMemory(&recorder);
  FloodFill(100, 100, 3);
  std::size_t runs = 0;
  int column = -1;
  for (auto [select, offset] : trace) {
    if (select) {
      ++runs;
      column = -1;
    } else if (column < 0) {
      // Rows are 80 bytes, so offsets in one column share a remainder: the seed is at 100 * 80 +
      // 25 = 8025, the pixel below it at 8105, and both leave 25.
      column = offset % 80;
    } else {
      ASSERT_EQ(offset % 80, column);
    }
  }
  // One unbroken run per column would make 320; the dots split columns into more.
  EXPECT_GT(runs, 320u);
  // The seed's read selects the read plane alone; every run selects both.
  EXPECT_EQ(mapMasks, runs - 1);
}

}  // namespace
}  // namespace gfxtest
