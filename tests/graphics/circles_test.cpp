#include "graphics/circles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/screen_state.h"
#include "graphics_fixture.h"

namespace gfxtest {
namespace {

using Picture = std::vector<std::string>;

class CircleTest : public GraphicsTest {
 protected:
  void SetUp() override { ASSERT_EQ(SetModeX(320, 200), 4); }

  // Rows y0..y0+h-1, columns x0..x0+w-1 of page 0: '#' set, '.' colour 0.
  Picture Rows(int x0, int y0, int w, int h) {
    Picture p;
    for (int y = y0; y < y0 + h; ++y) {
      std::string row;
      for (int x = x0; x < x0 + w; ++x) row += Pixel(0, x, y) ? '#' : '.';
      p.push_back(row);
    }
    return p;
  }
  // Every set byte of every plane, as (plane, offset).
  std::set<std::pair<int, std::uint32_t>> SetBytes() {
    std::set<std::pair<int, std::uint32_t>> s;
    for (int p = 0; p < 4; ++p)
      for (std::uint32_t a = 0; a < 0x10000; ++a)
        if (PlaneByte(p, a)) s.insert({p, a});
    return s;
  }
  void Outline(int x, int y, int d) {
    DrawCircle(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
               static_cast<std::uint16_t>(d), 7);
  }
  void Disc(int x, int y, int d) {
    FillCircle(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
               static_cast<std::uint16_t>(d), 7);
  }
};

struct CircleCase {
  int diameter;
  Picture outline;  // the box with a margin of one pixel all round
};

const CircleCase kCircles[] = {
    {0, {"..", ".."}},
    {1, {"...", ".#.", "..."}},
    {2, {"....", ".##.", ".##.", "...."}},
    {3, {".....", "..#..", ".#.#.", "..#..", "....."}},
    {5, {".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."}},
    {10,
     {"............", "...######...", "..#......#..", ".#........#.", ".#........#.",
      ".#........#.", ".#........#.", ".#........#.", ".#........#.", "..#......#..",
      "...######...", "............"}},
};

// Each row of the outline filled from its leftmost to its rightmost set pixel.
Picture FilledRows(Picture p) {
  for (auto& row : p) {
    auto l = row.find('#'), r = row.rfind('#');
    if (l != std::string::npos) row.replace(l, r - l + 1, r - l + 1, '#');
  }
  return p;
}

TEST_F(CircleTest, OutlinesAndDiscsOfTheListedDiametersAtEveryAlignment) {
  for (const auto& c : kCircles) {
    for (int x = 20; x < 24; ++x) {
      SCOPED_TRACE(testing::Message() << "diameter " << c.diameter << " at x " << x);
      int side = c.diameter + 2;
      ClearPlanes();
      Outline(x, 30, c.diameter);
      EXPECT_EQ(Rows(x - 1, 29, side, side), c.outline);
      ClearPlanes();
      Disc(x, 30, c.diameter);
      EXPECT_EQ(Rows(x - 1, 29, side, side), FilledRows(c.outline));
    }
  }
}

TEST_F(CircleTest, Diameter17HasTheWideFlatTop) {
  for (int x = 40; x < 44; ++x) {
    ClearPlanes();
    Outline(x, 10, 17);
    Picture p = Rows(x, 10, 17, 17);
    EXPECT_EQ(p[0], ".....#######.....") << "x " << x;
    EXPECT_EQ(p[1], "....#.......#....") << "x " << x;
    // The walk is the same in all eight octants: the picture is its own mirror and transpose.
    for (int i = 0; i < 17; ++i)
      for (int j = 0; j < 17; ++j) {
        EXPECT_EQ(p[i][j], p[16 - i][j]);
        EXPECT_EQ(p[i][j], p[i][16 - j]);
        EXPECT_EQ(p[i][j], p[j][i]);
      }
  }
}

TEST_F(CircleTest, OutlineStaysInItsBoxTouchesAllSidesAndDiscFillsItsRows) {
  for (int d = 1; d <= 60; ++d) {
    for (int x = 100; x < 104; ++x) {
      SCOPED_TRACE(testing::Message() << "diameter " << d << " at x " << x);
      ClearPlanes();
      Outline(x, 70, d);
      Picture outline = Rows(x - 1, 69, d + 2, d + 2);
      // The margin stays empty; the box's first and last row and column are touched.
      EXPECT_EQ(outline.front(), std::string(d + 2, '.'));
      EXPECT_EQ(outline.back(), std::string(d + 2, '.'));
      bool left = false, right = false;
      for (const auto& row : outline) {
        EXPECT_EQ(row.front(), '.');
        EXPECT_EQ(row.back(), '.');
        left |= row[1] == '#';
        right |= row[d] == '#';
      }
      EXPECT_TRUE(left && right);
      EXPECT_NE(outline[1].find('#'), std::string::npos);
      EXPECT_NE(outline[d].find('#'), std::string::npos);
      ClearPlanes();
      Disc(x, 70, d);
      EXPECT_EQ(Rows(x - 1, 69, d + 2, d + 2), FilledRows(outline));
    }
  }
}

TEST_F(CircleTest, OutlineWritesOnePixelPerMapMaskWriteAndDiscFillsMiddlesWithWords) {
  StartTrace();
  Outline(50, 50, 40);
  auto masks = MapMaskWrites();
  EXPECT_EQ(video.writes, masks.size());
  EXPECT_EQ(video.wordWrites, 0u);
  for (int m : masks) EXPECT_TRUE(m == 1 || m == 2 || m == 4 || m == 8) << m;
  // The index is written once; the masks go to the data port alone.
  EXPECT_EQ(PortWrites().front(), "3C4=02");
  EXPECT_EQ(PortWrites().size(), masks.size() + 1);

  StartTrace();
  Disc(50, 50, 40);
  EXPECT_GT(video.wordWrites, 40u);
  EXPECT_EQ(PortWrites().front(), "3C4=02");
  for (std::size_t i = 1; i < PortWrites().size(); ++i)
    EXPECT_EQ(PortWrites()[i].substr(0, 4), "3C5=");
}

// Past the right or bottom edge the circle goes on through the address arithmetic: every
// byte lands where the same circle away from the edges puts it, moved by the difference of
// the two start addresses, modulo 65536.
TEST_F(CircleTest, BoxesAcrossTheEdgesFollowTheAddressArithmetic) {
  struct Place {
    int page, x, y;
  };
  const Place places[] = {{0, 315, 195}, {0, 303, 0}, {3, 291, 190}, {3, 7, 199}};
  for (bool filled : {false, true}) {
    for (const auto& place : places) {
      SCOPED_TRACE(testing::Message() << (filled ? "disc" : "outline") << " on page " << place.page
                                      << " at " << place.x << "," << place.y);
      int refX = 40 + place.x % 4;
      SetActivePage(0);
      ClearPlanes();
      filled ? Disc(refX, 10, 49) : Outline(refX, 10, 49);
      auto reference = SetBytes();
      SetActivePage(static_cast<std::uint8_t>(place.page));
      ClearPlanes();
      filled ? Disc(place.x, place.y, 49) : Outline(place.x, place.y, 49);
      std::uint32_t delta = PixelOffset(place.page, place.x, place.y) - PixelOffset(0, refX, 10);
      std::set<std::pair<int, std::uint32_t>> moved;
      for (auto [plane, a] : reference) moved.insert({plane, (a + delta) & 0xFFFF});
      EXPECT_EQ(SetBytes(), moved);
    }
  }
}

}  // namespace
}  // namespace gfxtest
