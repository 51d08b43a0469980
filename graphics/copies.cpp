/*
 * Moves pixels inside video memory a column of four at a time. Bit Mask stands at 00h during a
 * copy, so each write stores the latches that the read before it loaded, and the Map Mask picks
 * which pixels of the column change. The copies put Bit Mask back to FFh when done, because plain
 * drawing writes would otherwise store latches instead of colours. Addresses are cut to 16 bits
 * and wrap modulo 65536.
 */
#include "graphics/copies.h"

#include "graphics/screen_state.h"
#include "graphics/vga_fill.h"
#include "graphics/vga_registers.h"

namespace {

// A read loads the latches; a write with Bit Mask 00h stores them into the enabled planes.
void LatchCopy(std::uint16_t source, std::uint16_t destination) {
  rt::VideoWrite(destination, rt::VideoRead(source));
}

void LatchCopyForward(std::uint16_t source, std::uint16_t destination, std::uint32_t count) {
  rt::VideoMove(destination, source, count);
}

// Both addresses name the last column and move down. When the destination overlaps the source to
// its right, each column is thus read before it is overwritten.
void LatchCopyBackward(std::uint16_t source, std::uint16_t destination, std::uint32_t count) {
  for (; count > 0; --count) {
    LatchCopy(source, destination);
    source = static_cast<std::uint16_t>(source - 1);
    destination = static_cast<std::uint16_t>(destination - 1);
  }
}

std::uint16_t Offset(std::uint32_t value) {
  return static_cast<std::uint16_t>(value);
}

}  // namespace

void ClearActivePage() {
  vga::SetMapMask(0x0F);
  VideoFill(ActualPageOffset, PageSize(), 0);
}

void CopyPage(std::uint8_t source, std::uint8_t destination) {
  if (destination > LastPage || destination == source || source > LastPage) return;
  vga::SetIndexed(vga::kGraphicsIndex, vga::kGcBitMask, 0x00);
  vga::SetMapMaskData(0x0F);
  std::uint16_t size = PageSize();
  LatchCopyForward(Offset(source * size), Offset(destination * size), size);
  // The Graphics index still points at Bit Mask, so one data write restores it.
  rt::OutPort(vga::kGraphicsData, 0xFF);
}

void CopyRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint16_t dx, std::uint16_t dy, std::uint8_t sourcePage, std::uint8_t destPage,
              std::uint16_t sourceWidth, std::uint16_t destWidth) {
  if (x2 <= x1 || y2 <= y1) return;
  std::uint16_t size = PageSize();
  auto sourcePitch = static_cast<std::uint16_t>(sourceWidth / 4);
  auto destPitch = static_cast<std::uint16_t>(destWidth / 4);
  std::uint16_t s = Offset(sourcePage * size + y1 * sourcePitch + x1 / 4);
  std::uint16_t d = Offset(destPage * size + dy * destPitch + dx / 4);
  // Distance in columns from the first to the last one touched. With x1 = 5 and x2 = 14 it is (13
  // - 4) / 4 = 2: pixels 5 to 7, the whole column 8 to 11, then 12 and 13.
  auto n = static_cast<std::uint16_t>(((x2 - 1) - (x1 & ~3)) / 4);
  std::uint8_t left = LeftEdgeMask[x1 % 4];
  std::uint8_t right = RightEdgeMask[x2 % 4];
  // Both edges fall in one column, so a pixel must pass both masks.
  if (n == 0) left &= right;

  vga::SetIndexed(vga::kGraphicsIndex, vga::kGcBitMask, 0x00);
  for (std::uint16_t row = y1; row < y2; ++row) {
    vga::SetMapMaskData(left);
    LatchCopy(s, d);
    if (n >= 2) {
      vga::SetMapMaskData(0x0F);
      LatchCopyForward(Offset(s + 1u), Offset(d + 1u), n - 1u);
    }
    if (n >= 1) {
      vga::SetMapMaskData(right);
      LatchCopy(Offset(s + n), Offset(d + n));
    }
    s = Offset(s + sourcePitch);
    d = Offset(d + destPitch);
  }
  rt::OutPort(vga::kGraphicsData, 0xFF);
}

void CopyRectInPage(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                    std::uint16_t dx, std::uint16_t dy) {
  auto columns = static_cast<std::uint8_t>((x2 + 3) / 4 - x1 / 4 + 1);
  std::uint16_t pitch = ScrnLogicalByteWidth;
  // Start at the side the destination lies towards, so that overlapping source pixels are read
  // before they are replaced.
  bool rightToLeft = static_cast<std::int16_t>(x1 / 4) < static_cast<std::int16_t>(dx / 4);
  bool bottomUp = static_cast<std::int16_t>(y1) < static_cast<std::int16_t>(dy);

  std::uint16_t s = Offset(ActualPageOffset + x1 / 4);
  std::uint16_t d = Offset(ActualPageOffset + dx / 4);
  if (bottomUp) {
    s = Offset(s + y2 * pitch);
    d = Offset(d + (dy + (y2 - y1)) * pitch);
  } else {
    s = Offset(s + y1 * pitch);
    d = Offset(d + dy * pitch);
  }
  if (rightToLeft && columns > 0) {
    s = Offset(s + columns - 1u);
    d = Offset(d + columns - 1u);
  }
  // A negative pitch becomes its 16-bit complement: adding 65456 goes back 80 bytes.
  auto rowStep = static_cast<std::uint16_t>(bottomUp ? -pitch : pitch);

  vga::SetMapMask(0x0F);
  vga::SetIndexed(vga::kGraphicsIndex, vga::kGcBitMask, 0x00);
  // Row y2 is included: y1 = 10 and y2 = 12 give 3 rows.
  for (std::uint32_t rows = std::uint16_t(y2 - y1) + 1u; rows > 0; --rows) {
    if (rightToLeft)
      LatchCopyBackward(s, d, columns);
    else
      LatchCopyForward(s, d, columns);
    s = Offset(s + rowStep);
    d = Offset(d + rowStep);
  }
  rt::OutPort(vga::kGraphicsData, 0xFF);
}
