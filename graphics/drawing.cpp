/*
 * Draws by writing a colour byte to a column of four pixels, with the Map Mask choosing which of
 * them take it. PixelAddress turns coordinates into a 16-bit address on the active page, and the
 * loops then move by adding the row pitch. DrawLine hands vertical and horizontal lines to their
 * own routines and steps sloping ones with an integer error term. The writes rely on Bit Mask
 * being FFh, and the Map Mask is left at whatever the last write needed.
 */
#include "graphics/drawing.h"

#include <cstdlib>
#include <utility>

#include "graphics/screen_state.h"
#include "graphics/vga_fill.h"
#include "graphics/vga_registers.h"

namespace {

// The remainder x mod 4 is not in the address; callers turn it into a plane. With a pitch of 80
// and page offset 0, (5, 2) lies at 161, in plane 1.
std::uint16_t PixelAddress(std::uint16_t x, std::uint16_t y) {
  return static_cast<std::uint16_t>(ActualPageOffset + y * ScrnLogicalByteWidth + x / 4);
}

void VerticalLine(std::uint16_t x, std::uint16_t y1, std::uint16_t y2, std::uint8_t colour) {
  if (y2 < y1) std::swap(y1, y2);
  vga::SetMapMask(static_cast<std::uint8_t>(1 << (x % 4)));
  std::uint16_t address = PixelAddress(x, y1);
  for (std::uint32_t rows = y2 - y1 + 1u; rows > 0; --rows) {
    rt::VideoWrite(address, colour);
    address = static_cast<std::uint16_t>(address + ScrnLogicalByteWidth);
  }
}

// x1 < x2.
void HorizontalLine(std::uint16_t x1, std::uint16_t x2, std::uint16_t y, std::uint8_t colour) {
  // The left mask keeps planes from x1 mod 4 upwards, the right one those up to and including x2
  // mod 4. A remainder of 1 gives 0Eh on the left and 03h on the right.
  auto left = static_cast<std::uint8_t>((0x0F << (x1 % 4)) & 0x0F);
  auto right = static_cast<std::uint8_t>(~(0x0E << (x2 % 4)) & 0x0F);
  auto n = static_cast<std::uint16_t>(x2 / 4 - x1 / 4);
  std::uint16_t address = PixelAddress(x1, y);
  if (n == 0) {
    vga::SetMapMask(left & right);
    rt::VideoWrite(address, colour);
    return;
  }
  vga::SetMapMask(left);
  rt::VideoWrite(address, colour);
  if (n > 1) {
    vga::SetMapMask(0x0F);
    VideoFill(static_cast<std::uint16_t>(address + 1), n - 1u, colour);
  }
  vga::SetMapMask(right);
  rt::VideoWrite(static_cast<std::uint16_t>(address + n), colour);
}

// The plane of the current pixel is kept in both nibbles and rotated left per x step; the bit
// that falls out of bit 7 says the next pixel lies in the next byte.
struct PlaneBits {
  std::uint8_t bits;
  explicit PlaneBits(std::uint16_t x) : bits(static_cast<std::uint8_t>(0x11 << (x % 4))) {}
  std::uint8_t mask() const { return bits & 0x0F; }
  // From x mod 4 = 3 the bits are 88h; the rotation gives 11h and a carry, so plane 0 of the next
  // byte follows.
  bool stepRight() {
    bool carry = (bits & 0x80) != 0;
    bits = static_cast<std::uint8_t>((bits << 1) | (carry ? 1 : 0));
    return carry;
  }
};

}  // namespace

void PutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  vga::SetMapMask(static_cast<std::uint8_t>(1 << (x % 4)));
  rt::VideoWrite(PixelAddress(x, y), colour);
}

std::uint8_t GetPixel(std::uint16_t x, std::uint16_t y) {
  // Reads take their plane from Read Map Select; the Map Mask affects writes alone.
  vga::SetIndexed(vga::kGraphicsIndex, vga::kGcReadMapSelect, static_cast<std::uint8_t>(x % 4));
  return rt::VideoRead(PixelAddress(x, y));
}

void DrawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour) {
  auto dx = static_cast<std::int16_t>(x2 - x1);
  if (dx == 0) return VerticalLine(x1, y1, y2, colour);
  // With the ends swapped x grows from here on, and only the row step needs a sign.
  if (dx < 0) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // dx was taken before the swap and may still be negative.
  std::int32_t xDiff = std::abs(std::int32_t{dx});
  auto dy = static_cast<std::int16_t>(y2 - y1);
  if (dy == 0) return HorizontalLine(x1, x2, y1, colour);
  std::int32_t yDiff = std::abs(std::int32_t{dy});
  auto rowStep = static_cast<std::uint16_t>(dy < 0 ? -ScrnLogicalByteWidth : ScrnLogicalByteWidth);

  std::uint16_t address = PixelAddress(x1, y1);
  PlaneBits plane(x1);
  bool xMajor = yDiff <= xDiff;
  std::int32_t major = xMajor ? xDiff : yDiff;
  std::int32_t minor = xMajor ? yDiff : xDiff;
  std::int32_t d = 2 * minor - major;
  if (xMajor) {
    // Pixels of one run inside one byte share a single Map Mask write and memory write.
    std::uint8_t runMask = 0;
    for (std::int32_t i = 0; i <= major; ++i) {
      runMask |= plane.mask();
      bool stepsRow = d >= 0;
      d += stepsRow ? 2 * minor - 2 * major : 2 * minor;
      bool nextByte = plane.stepRight();
      // A run ends where the address is about to change. The test for the last pixel writes out a
      // run that would otherwise stay in runMask.
      if (nextByte || stepsRow || i == major) {
        vga::SetMapMask(runMask);
        rt::VideoWrite(address, colour);
        runMask = 0;
      }
      if (nextByte) ++address;
      if (stepsRow) address = static_cast<std::uint16_t>(address + rowStep);
    }
  } else {
    // Each pixel is on a row of its own here, so there are no runs to gather.
    for (std::int32_t i = 0; i <= major; ++i) {
      vga::SetMapMask(plane.mask());
      rt::VideoWrite(address, colour);
      address = static_cast<std::uint16_t>(address + rowStep);
      if (d >= 0) {
        d += 2 * minor - 2 * major;
        if (plane.stepRight()) ++address;
      } else {
        d += 2 * minor;
      }
    }
  }
}

void FillRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour) {
  // Selecting the Map Mask index once lets the row loop send mask values alone. This happens even
  // for an empty rectangle.
  rt::OutPort(vga::kSequencerIndex, vga::kSeqMapMask);
  if (x2 <= x1 || y2 <= y1) return;
  std::uint8_t left = LeftEdgeMask[x1 % 4];
  std::uint8_t right = RightEdgeMask[x2 % 4];
  // With x1 = 3 and x2 = 9, n = (8 - 0) / 4 = 2: pixel 3, the whole column 4 to 7, then pixel 8.
  auto n = static_cast<std::uint16_t>(((x2 - 1) - (x1 & ~3)) / 4);
  if (n == 0) left &= right;
  std::uint16_t rowStart = PixelAddress(x1, y1);
  for (std::uint16_t y = y1; y < y2; ++y) {
    vga::SetMapMaskData(left);
    rt::VideoWrite(rowStart, colour);
    if (n >= 2) {
      vga::SetMapMaskData(0x0F);
      VideoFill(static_cast<std::uint16_t>(rowStart + 1), n - 1u, colour);
    }
    if (n >= 1) {
      vga::SetMapMaskData(right);
      rt::VideoWrite(static_cast<std::uint16_t>(rowStart + n), colour);
    }
    rowStart = static_cast<std::uint16_t>(rowStart + ScrnLogicalByteWidth);
  }
}
