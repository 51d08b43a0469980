#include "graphics/circles.h"

#include "graphics/screen_state.h"
#include "graphics/vga_fill.h"
#include "graphics/vga_registers.h"

namespace {

// A moving point: its byte address and its plane bit held in both nibbles, so that a rotate
// gives the neighbour's plane and the bit that falls out says the byte changes.
struct Point {
  std::uint16_t address;
  std::uint8_t plane;

  Point(std::uint16_t x, std::uint16_t y)
      : address(static_cast<std::uint16_t>(ActualPageOffset + y * ScrnLogicalByteWidth + x / 4)),
        plane(static_cast<std::uint8_t>(0x11 << (x % 4))) {}

  std::uint8_t mask() const { return plane & 0x0F; }
  void right() {
    bool carry = (plane & 0x80) != 0;
    plane = static_cast<std::uint8_t>((plane << 1) | (carry ? 0x01 : 0));
    if (carry) ++address;
  }
  void left() {
    bool carry = (plane & 0x01) != 0;
    plane = static_cast<std::uint8_t>((plane >> 1) | (carry ? 0x80 : 0));
    if (carry) --address;
  }
  void up() { address = static_cast<std::uint16_t>(address - ScrnLogicalByteWidth); }
  void down() { address = static_cast<std::uint16_t>(address + ScrnLogicalByteWidth); }
};

enum Which {
  kTopRight,
  kBottomRight,
  kRightUpper,
  kRightLower,
  kTopLeft,
  kBottomLeft,
  kLeftUpper,
  kLeftLower,
  kPoints
};

// The eight points walking from the box's sides towards its corners, with the integer
// recurrence both routines share. `draw` is called once per iteration before the move.
template <typename Draw>
void WalkCircle(std::uint16_t x, std::uint16_t y, std::uint16_t diameter, Draw draw) {
  auto h = static_cast<std::uint16_t>(static_cast<std::uint16_t>(diameter - 1) >> 1);
  auto e = static_cast<std::uint16_t>((diameter - 1) & 1);
  auto cx = static_cast<std::uint16_t>(x + h);
  auto cy = static_cast<std::uint16_t>(y + h);
  auto right = static_cast<std::uint16_t>(x + diameter - 1);
  auto bottom = static_cast<std::uint16_t>(y + diameter - 1);
  Point p[kPoints] = {
      {static_cast<std::uint16_t>(cx + e), y},
      {static_cast<std::uint16_t>(cx + e), bottom},
      {right, cy},
      {right, static_cast<std::uint16_t>(cy + e)},
      {cx, y},
      {cx, bottom},
      {x, cy},
      {x, static_cast<std::uint16_t>(cy + e)},
  };
  auto d = static_cast<std::uint16_t>(1 - diameter);
  std::uint16_t c = 0;
  auto s = static_cast<std::uint16_t>(diameter + 1);
  for (;;) {
    c = static_cast<std::uint16_t>(c + 2);
    auto t = static_cast<std::uint16_t>(d + c + 1);
    bool diagonal = static_cast<std::int16_t>(t) >= 0;
    if (!diagonal) {
      d = t;
    } else {
      if (c > s) return;
      s = static_cast<std::uint16_t>(s - 2);
      d = static_cast<std::uint16_t>(t - s);
    }
    draw(p);
    p[kTopRight].right();
    p[kBottomRight].right();
    p[kRightUpper].up();
    p[kRightLower].down();
    p[kTopLeft].left();
    p[kBottomLeft].left();
    p[kLeftUpper].up();
    p[kLeftLower].down();
    if (diagonal) {
      p[kTopRight].down();
      p[kBottomRight].up();
      p[kRightUpper].left();
      p[kRightLower].left();
      p[kTopLeft].down();
      p[kBottomLeft].up();
      p[kLeftUpper].right();
      p[kLeftLower].right();
    }
  }
}

// Both ends included; `between` is the number of whole bytes strictly between the ends' bytes.
void Span(const Point& l, const Point& r, std::uint16_t between, std::uint8_t colour) {
  std::uint8_t lm = l.mask(), rm = r.mask();
  if (l.address == r.address) {
    vga::SetMapMaskData(static_cast<std::uint8_t>(((rm << 1) - lm) & 0x0F));
    rt::VideoWrite(l.address, colour);
    return;
  }
  vga::SetMapMaskData(static_cast<std::uint8_t>((rm << 1) - 1));
  rt::VideoWrite(r.address, colour);
  vga::SetMapMaskData(static_cast<std::uint8_t>((0x10 - lm) & 0x0F));
  rt::VideoWrite(l.address, colour);
  if (between == 0) return;
  vga::SetMapMaskData(0x0F);
  VideoFill(static_cast<std::uint16_t>(l.address + 1), between, colour);
}

std::uint16_t BytesBetween(const Point& l, const Point& r) {
  return l.address == r.address ? 0 : static_cast<std::uint16_t>(r.address - l.address - 1);
}

}  // namespace

void DrawCircle(std::uint16_t x, std::uint16_t y, std::uint16_t diameter, std::uint8_t colour) {
  rt::OutPort(vga::kSequencerIndex, vga::kSeqMapMask);
  WalkCircle(x, y, diameter, [colour](const Point* p) {
    for (int i = 0; i < kPoints; ++i) {
      vga::SetMapMaskData(p[i].mask());
      rt::VideoWrite(p[i].address, colour);
    }
  });
}

void FillCircle(std::uint16_t x, std::uint16_t y, std::uint16_t diameter, std::uint8_t colour) {
  rt::OutPort(vga::kSequencerIndex, vga::kSeqMapMask);
  WalkCircle(x, y, diameter, [colour](const Point* p) {
    // The two rows of a pair have the same length, so the count is taken once for both.
    std::uint16_t rows = BytesBetween(p[kTopLeft], p[kTopRight]);
    Span(p[kTopLeft], p[kTopRight], rows, colour);
    Span(p[kBottomLeft], p[kBottomRight], rows, colour);
    std::uint16_t sides = BytesBetween(p[kLeftUpper], p[kRightUpper]);
    Span(p[kLeftUpper], p[kRightUpper], sides, colour);
    Span(p[kLeftLower], p[kRightLower], sides, colour);
  });
}
