#include "graphics/triangles.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "graphics/screen_state.h"
#include "graphics/vga_fill.h"
#include "graphics/vga_registers.h"

namespace {

struct Vertex {
  std::int32_t x, y;
};

// x along an edge from (xa, ya) down to (xb, yb) at row ya + k is xa + ceil(k (xb - xa) /
// (yb - ya)), stepped without division: q is the floor of the slope, r the remainder.
struct Edge {
  std::int32_t x = 0, q = 0, r = 0, height = 1, error = 0;

  void slope(const Vertex& a, const Vertex& b) {
    height = b.y - a.y;
    std::int32_t dx = b.x - a.x;
    q = dx / height;
    if (dx < 0) --q;
    r = dx - q * height;
  }
  void step() {
    error += r;
    if (error > 0) {
      error -= height;
      ++x;
    }
    x += q;
  }
};

struct RowSpan {
  std::int32_t left, right;
};

void FillRow(std::int32_t y, std::int32_t left, std::int32_t end, std::uint8_t colour) {
  if (y < TopClip || y >= BottomClip) return;
  std::int32_t clipRight = 4 * std::int32_t{RightClip}, clipLeft = 4 * std::int32_t{LeftClip};
  if (left > clipRight) return;
  end = std::min(end, clipRight);
  if (end < clipLeft) return;
  left = std::max(left, clipLeft);
  if (end <= left) return;
  auto address = static_cast<std::uint16_t>(ActualPageOffset + y * ScrnLogicalByteWidth + left / 4);
  std::uint8_t first = LeftEdgeMask[left % 4], last = RightEdgeMask[end % 4];
  std::int32_t between = (end - 1) / 4 - left / 4 - 1;
  if (between < 0) {
    vga::SetMapMaskData(first & last);
    rt::VideoWrite(address, colour);
    return;
  }
  vga::SetMapMaskData(first);
  rt::VideoWrite(address, colour);
  if (between > 0) {
    vga::SetMapMaskData(0x0F);
    VideoFill(static_cast<std::uint16_t>(address + 1), static_cast<std::uint32_t>(between), colour);
  }
  vga::SetMapMaskData(last);
  rt::VideoWrite(static_cast<std::uint16_t>(address + between + 1), colour);
}

}  // namespace

void FillTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                  std::int16_t x3, std::int16_t y3, std::uint8_t colour) {
  Vertex v[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  std::sort(std::begin(v), std::end(v),
            [](const Vertex& a, const Vertex& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  const Vertex &top = v[0], &middle = v[1], &bottom = v[2];
  if (top.y == bottom.y) return;
  bool flatTop = top.y == middle.y;
  if (flatTop && top.x == middle.x) return;

  Edge left, right;
  // The short side (top to middle, then middle to bottom) or nullptr with a flat top.
  Edge* shortSide = nullptr;
  if (flatTop) {
    left.x = top.x;
    left.slope(top, bottom);
    right.x = middle.x - 1;
    right.slope(middle, bottom);
  } else {
    std::int64_t p = std::int64_t{middle.x - top.x} * (bottom.y - top.y);
    std::int64_t q = std::int64_t{bottom.x - top.x} * (middle.y - top.y);
    if (p == q) return;
    shortSide = p < q ? &left : &right;
    Edge& longSide = p < q ? right : left;
    shortSide->slope(top, middle);
    longSide.slope(top, bottom);
    left.x = top.x;
    right.x = top.x - 1;
  }
  if (top.y >= BottomClip || bottom.y < TopClip) return;

  // One pair per row of the full height, clipped or not: a legal triangle may be 65535 rows
  // tall, so the list lives on the host heap and grows to whatever the call needs.
  std::vector<RowSpan> rows;
  rows.reserve(static_cast<std::size_t>(bottom.y - top.y));
  for (std::int32_t y = top.y + 1; y <= bottom.y; ++y) {
    left.step();
    right.step();
    rows.push_back({left.x, right.x});
    // Past the middle vertex the short side carries on along the second edge; its error term
    // is back at 0 there.
    if (shortSide && y == middle.y && middle.y < bottom.y) shortSide->slope(middle, bottom);
  }

  rt::OutPort(vga::kSequencerIndex, vga::kSeqMapMask);
  std::int32_t y = bottom.y;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it, --y) {
    if (it->left > it->right) continue;
    FillRow(y, it->left, it->right + 2, colour);
  }
}
