#include "graphics/flood_fill.h"

#include <vector>

#include "graphics/screen_state.h"
#include "graphics/vga_registers.h"

namespace {

// Rows first..last of column parent were filled; column parent + direction is to be scanned
// next to them.
struct Pending {
  std::int32_t parent, first, last, direction;
};

// One column at a time: a column lies in one plane, so the plane registers are set once per run
// and moving along it is an add of the row pitch.
class Filler {
 public:
  Filler(std::uint8_t oldColour, std::uint8_t colour) : old_(oldColour), colour_(colour) {}

  void run(std::int32_t x, std::int32_t y1, std::int32_t y2, std::int32_t d);
  // The list grows on the host heap: a screen of random dots needs thousands of entries.
  std::vector<Pending> pending;

 private:
  bool isOld(std::int32_t r) { return rt::VideoRead(address(r)) == old_; }
  void set(std::int32_t r) { rt::VideoWrite(address(r), colour_); }
  std::uint16_t address(std::int32_t r) const {
    return static_cast<std::uint16_t>(columnBase_ + r * ScrnLogicalByteWidth);
  }

  std::uint8_t old_, colour_;
  std::uint16_t columnBase_ = 0;
};

void SelectPlane(std::int32_t x) {
  auto plane = static_cast<std::uint8_t>(x & 3);
  vga::SetIndexed(vga::kGraphicsIndex, vga::kGcReadMapSelect, plane);
  vga::SetMapMask(static_cast<std::uint8_t>(1 << plane));
}

std::uint16_t ColumnBase(std::int32_t x) {
  return static_cast<std::uint16_t>(ActualPageOffset + (x >> 2));
}

void Filler::run(std::int32_t x, std::int32_t y1, std::int32_t y2, std::int32_t d) {
  SelectPlane(x);
  columnBase_ = ColumnBase(x);
  std::int32_t r = y1;
  while (r >= TopClip && isOld(r)) set(r--);
  std::int32_t l = r + 1;
  bool filling = r != y1;
  if (filling) {
    if (l < y1) pending.push_back({x, l, y1 - 1, -d});
    r = y1 + 1;
  }
  for (;;) {
    if (filling) {
      while (r < BottomClip && isOld(r)) set(r++);
      pending.push_back({x, l, r - 1, d});
      if (r > y2 + 1) pending.push_back({x, y2 + 1, r - 1, -d});
    }
    // On along the parent run to the next pixel of the old colour.
    do ++r;
    while (r <= y2 && !isOld(r));
    if (r > y2) return;
    l = r;
    filling = true;
  }
}

}  // namespace

void FloodFill(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  vga::SetIndexed(vga::kGraphicsIndex, vga::kGcReadMapSelect, static_cast<std::uint8_t>(x & 3));
  std::uint8_t old = rt::VideoRead(
      static_cast<std::uint16_t>(ColumnBase(x) + std::int32_t{y} * ScrnLogicalByteWidth));
  if (old == colour) return;
  if ((x >> 2) < LeftClip || (x >> 2) >= RightClip || y < TopClip || y >= BottomClip) return;
  Filler filler(old, colour);
  filler.pending.push_back({x, y, y, +1});
  filler.run(x, y, y, -1);
  while (!filler.pending.empty()) {
    Pending e = filler.pending.back();
    filler.pending.pop_back();
    std::int32_t column = e.parent + e.direction;
    if ((column >> 2) < LeftClip || (column >> 2) >= RightClip) continue;
    filler.run(column, e.first, e.last, e.direction);
  }
}
