/*
 * Checks the triangle filler pixel by pixel against a slow model that computes each row's edges by
 * exact division. Fill draws in mode X, Drawn collects the nonzero pixels of page 0 as a set, and
 * Reference builds the set that should be there, cut to a clip rectangle. Because Drawn tells ink
 * from background only by zero, a test that compares sets must start from cleared planes and draw
 * in a nonzero colour. Other tests count video memory writes, which also reveals work that leaves
 * no visible trace.
 */
#include "graphics/triangles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <utility>

#include "graphics/modex.h"
#include "graphics/screen_state.h"
#include "graphics_fixture.h"

namespace gfxtest {
namespace {

using PixelSet = std::set<std::pair<int, int>>;
using Tri = std::array<int, 6>;

class TriangleTest : public GraphicsTest {
 protected:
  void SetUp() override { ASSERT_EQ(SetModeX(320, 200), 4); }
  // The default covers the whole screen, so stray pixels outside the expected shape also fail a
  // comparison. Smaller limits save time when the shapes are known to stay inside them.
  PixelSet Drawn(int w = 320, int h = 200) {
    PixelSet s;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Pixel(0, x, y) != 0) s.insert({x, y});
    return s;
  }
  void Fill(const Tri& t, std::uint8_t colour = 5) {
    auto c = [&](int i) { return static_cast<std::int16_t>(t[i]); };
    FillTriangle(c(0), c(1), c(2), c(3), c(4), c(5), colour);
  }
};

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {  // b > 0
  // C++ division truncates towards zero, which is already the ceiling for negative values: -7 / 2
  // gives -3. Only non-negative values need b - 1 added first: 7 / 2 becomes 8 / 2 = 4.
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// The rule stated on exact edges: on each row below the top vertex down to the bottom one,
// pixels ceil(left edge) to ceil(right edge), both included, when the first is the smaller.
PixelSet Reference(Tri t, int clipX1, int clipY1, int clipX2, int clipY2) {
  std::array<std::pair<int, int>, 3> v{{{t[1], t[0]}, {t[3], t[2]}, {t[5], t[4]}}};  // (y, x)
  // The pairs hold y first, so sorting orders the vertices from top to bottom, and by x within a
  // row. The result therefore doesn't depend on the order of the arguments.
  std::sort(v.begin(), v.end());
  auto [yt, xt] = v[0];
  auto [ym, xm] = v[1];
  auto [yb, xb] = v[2];
  auto at = [](int xa, int ya, int xc, int yc, int y) {
    return CeilDiv(std::int64_t{xc - xa} * (y - ya), yc - ya) + xa;
  };
  PixelSet s;
  for (int y = yt + 1; y <= yb; ++y) {
    std::int64_t a = at(xt, yt, xb, yb, y);
    // a follows the long edge from top to bottom, and b follows the two short edges in turn. The
    // division never sees a zero height: the upper edge is used only for yt < y <= ym and the
    // lower one only for ym < y <= yb.
    std::int64_t b = y <= ym ? at(xt, yt, xm, ym, y) : at(xm, ym, xb, yb, y);
    if (yt == ym) b = at(xm, ym, xb, yb, y);
    // A row whose two edges round to the same pixel stays empty. This is why collinear points draw
    // nothing and why a triangle has no pixel on the row of a single bottom vertex.
    for (std::int64_t x = std::min(a, b); std::min(a, b) < std::max(a, b) && x <= std::max(a, b);
         ++x)
      if (x >= clipX1 && x < clipX2 && y >= clipY1 && y < clipY2)
        s.insert({static_cast<int>(x), y});
  }
  return s;
}

PixelSet Rows(std::initializer_list<std::array<int, 3>> rows) {  // y, first x, last x
  PixelSet s;
  for (auto [y, a, b] : rows)
    for (int x = a; x <= b; ++x) s.insert({x, y});
  return s;
}

TEST_F(TriangleTest, ListedCases) {
  PixelSet flatTop, flatBottom;
  for (int y = 1; y <= 9; ++y) flatTop.merge(Rows({{y, 0, 10 - y}}));
  for (int y = 1; y <= 10; ++y) flatBottom.merge(Rows({{y, 0, y}}));
  Fill({0, 0, 10, 0, 0, 10});
  EXPECT_EQ(Drawn(), flatTop);
  ClearPlanes();
  Fill({0, 0, 0, 10, 10, 10});
  EXPECT_EQ(Drawn(), flatBottom);
  ClearPlanes();
  Fill({5, 0, 0, 10, 10, 10});
  PixelSet apex = Drawn();
  // Row 1 has its exact edges at 4.5 and 5.5, which round up to 5 and 6. Row 3 has them at 3.5 and
  // 6.5, giving 4 and 7.
  const std::array<int, 3> listed[] = {{1, 5, 6}, {2, 4, 6}, {3, 4, 7}, {10, 0, 10}};
  for (auto [y, first, last] : listed) {
    PixelSet row;
    for (auto p : apex)
      if (p.second == y) row.insert(p);
    EXPECT_EQ(row, Rows({{y, first, last}})) << "row " << y;
  }
  EXPECT_EQ(apex, Reference({5, 0, 0, 10, 10, 10}, 0, 0, 320, 200));
}

TEST_F(TriangleTest, AllSixVertexOrdersGiveTheExactEdgePixels) {
  std::mt19937 rng(6);
  std::uniform_int_distribution<int> x(0, 90), y(0, 60);
  for (int i = 0; i < 40; ++i) {
    Tri t{x(rng), y(rng), x(rng), y(rng), x(rng), y(rng)};
    // Giving two vertices the same y makes the shared row a flat top if the third vertex is lower
    // and a flat bottom if it is higher.
    if (i < 4) t[3] = t[1];  // some flat tops or bottoms
    PixelSet expected = Reference(t, 0, 0, 320, 200);
    // next_permutation visits all six orders only when it starts from the sorted one.
    std::array<int, 3> order{0, 1, 2};
    do {
      Tri p{t[2 * order[0]],     t[2 * order[0] + 1], t[2 * order[1]],
            t[2 * order[1] + 1], t[2 * order[2]],     t[2 * order[2] + 1]};
      SCOPED_TRACE(testing::Message() << p[0] << "," << p[1] << " " << p[2] << "," << p[3] << " "
                                      << p[4] << "," << p[5]);
      ClearPlanes();
      Fill(p);
      // Vertices reach at most x = 90 and y = 60, so 100 by 70 pixels hold the whole triangle with
      // a margin.
      EXPECT_EQ(Drawn(100, 70), expected);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(TriangleTest, DegenerateTrianglesDrawNothing) {
  const Tri cases[] = {
      {3, 7, 40, 7, 19, 7},    // one row
      {5, 5, 5, 5, 30, 20},    // two equal vertices
      {30, 20, 5, 5, 30, 20},  // two equal vertices, the bottom ones
      {9, 9, 9, 9, 9, 9},      // one point
      {0, 0, 10, 5, 20, 10},   // collinear
      {4, 1, 4, 30, 4, 12},    // collinear, vertical
  };
  for (const auto& t : cases) {
    StartTrace();
    Fill(t);
    // Counting writes is stricter than looking at pixels: it also catches a write that leaves the
    // screen as it was.
    EXPECT_EQ(video.writes + video.wordWrites, 0u) << t[0] << "," << t[1];
  }
}

TEST_F(TriangleTest, ClippedToTheDefaultRectangleAndToANarrowerOne) {
  FillPlanesWithPattern();
  std::vector<std::uint8_t> before;
  for (int p = 0; p < 4; ++p)
    for (std::uint32_t a = 0; a < 0x10000; ++a) before.push_back(PlaneByte(p, a));
  std::mt19937 rng(22);
  // The coordinates run to twice the screen's width and height, so without clipping many triangles
  // would spill into memory beyond the visible page, which ends at 320 * 200 / 4 = 16000 bytes a
  // plane.
  std::uniform_int_distribution<int> x(0, 639), y(0, 399);
  for (int i = 0; i < 30; ++i) {
    Tri t{x(rng), y(rng), x(rng), y(rng), x(rng), y(rng)};
    Fill(t, 0);
  }
  // Only page 0 changed: bytes 0..15999 of each plane.
  for (int p = 0; p < 4; ++p)
    for (std::uint32_t a = 16000; a < 0x10000; ++a)
      ASSERT_EQ(PlaneByte(p, a), before[p * 0x10000u + a]) << p << " " << a;

  SetClipRect(3, 17, 50, 133);  // pixels 12..199, rows 17..132
  std::uniform_int_distribution<int> sx(-100, 330), sy(-60, 250);
  for (int i = 0; i < 25; ++i) {
    Tri t{sx(rng), sy(rng), sx(rng), sy(rng), sx(rng), sy(rng)};
    ClearPlanes();
    Fill(t);
    // The horizontal clip limits count bytes of four pixels, so 3 and 50 become 12 and 200 here.
    // The right and bottom limits are excluded.
    EXPECT_EQ(Drawn(), Reference(t, 12, 17, 200, 133))
        << t[0] << "," << t[1] << " " << t[2] << "," << t[3] << " " << t[4] << "," << t[5];
  }
}

TEST_F(TriangleTest, SpanInsideOneByteIsOneWriteWithTheCombinedMask) {
  SetClipRect(2, 0, 80, 200);  // from pixel 8
  StartTrace();
  // Rows 1 and 2 cover 5..11 and 5..9: clipped to one byte each, drawn bottom-up; row 3
  // (5..7) lies wholly left of the clip.
  Fill({5, 0, 13, 0, 5, 4});
  // Pixel 8 is bit 0 of its byte, so row 2 with pixels 8..9 needs mask 0x03 and row 1 with 8..11
  // needs 0x0F.
  EXPECT_EQ(MapMaskWrites(), (std::vector<int>{0x03, 0x0F}));
  EXPECT_EQ(video.writes, 2u);
  EXPECT_EQ(Drawn(), Rows({{1, 8, 11}, {2, 8, 9}}));
}

TEST_F(TriangleTest, AVeryTallTriangleIsDrawnWhole) {
  // The height is 32767 + 32000 = 64767 rows, more than a signed 16-bit value can hold, although
  // each coordinate fits in one.
  Fill({-100, -32000, 300, 32000, 100, 32767});
  EXPECT_EQ(Drawn(), Reference({-100, -32000, 300, 32000, 100, 32767}, 0, 0, 320, 200));
  // Two empty sets would also compare equal, so this makes sure that something was drawn.
  EXPECT_FALSE(Drawn().empty());
}

}  // namespace
}  // namespace gfxtest
