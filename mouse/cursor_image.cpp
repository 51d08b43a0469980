/*
 * Draws and moves a mouse cursor on unchained VGA pages, where four pixels share an address, one
 * per plane. BuildCursorMasks has to fill CursorMasks before any drawing. SaveAndDraw records page
 * and position, copies the background to the save area and draws over it; MoveCursor restores from
 * that record, so a SaveAndDraw must come first.
 */
#include "mouse/cursor_image.h"

#include <algorithm>

#include "graphics/screen_state.h"
#include "mouse/mouse.h"

namespace mouse_detail {

namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4, kSequencerData = 0x3C5;
constexpr std::uint16_t kGraphicsIndex = 0x3CE;
constexpr std::uint16_t kInputStatus1 = 0x3DA;
constexpr std::uint8_t kMapMask = 0x02, kBitMask = 0x08, kRetrace = 0x08;
constexpr int kRows = 14, kColumns = 3;
// Eight pixels shifted by up to three span 11, hence three addresses a row: 14 * 3 = 42 mask bytes
// per alignment, 4 * 42 = 168 per cut.
constexpr std::size_t kAlignmentBlock = kRows * kColumns, kCutBlock = 4 * kAlignmentBlock;

// One word write sets both ports: low byte to the index port, high byte to the data port after it.
void SetIndexed(std::uint16_t port, std::uint8_t index, std::uint8_t value) {
  rt::OutPortW(port, static_cast<std::uint16_t>(index | (value << 8)));
}

std::uint16_t ScreenAddress(std::uint16_t pageOffset, std::uint16_t x, std::uint16_t y) {
  return static_cast<std::uint16_t>(pageOffset + y * ScrnLogicalByteWidth + x / 4);
}

// Bit Mask 00h: each write stores the latches the preceding read loaded, all four planes.
void LatchCopy(std::uint16_t screen, bool toSaveArea) {
  SetIndexed(kGraphicsIndex, kBitMask, 0x00);
  SetIndexed(kSequencerIndex, kMapMask, 0x0F);
  std::uint16_t save = SaveArea.offset;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      auto s = static_cast<std::uint16_t>(screen + col), a = static_cast<std::uint16_t>(save + col);
      if (toSaveArea) {
        rt::VideoRead(s);
        rt::VideoWrite(a, 0);
      } else {
        rt::VideoRead(a);
        rt::VideoWrite(s, 0);
      }
    }
    screen = static_cast<std::uint16_t>(screen + ScrnLogicalByteWidth);
    save = static_cast<std::uint16_t>(save + kColumns);
  }
  // Lets processor data through again: DrawCursorImage writes CursorColour without setting the Bit
  // Mask itself.
  SetIndexed(kGraphicsIndex, kBitMask, 0xFF);
}

}  // namespace

std::uint16_t VisiblePageOffset() {
  return static_cast<std::uint16_t>(VisualPage * ScrnLogicalHeight * ScrnLogicalByteWidth);
}

void BuildCursorMasks(const std::uint8_t* shape) {
  std::uint8_t* out = CursorMasks;
  for (int cut = 0; cut < 8; ++cut)
    for (int align = 0; align < 4; ++align)
      for (int row = 0; row < kRows; ++row) {
        // Bit 0 is the leftmost pixel, so a cut drops pixels from the right. Shape FFh, cut 3,
        // align 2: 1Fh << 2 = 7Ch, stored as plane masks Ch, 7h, 0h.
        auto v = static_cast<std::uint16_t>((shape[row] & (0xFF >> cut)) << align);
        *out++ = static_cast<std::uint8_t>(v & 0x0F);
        *out++ = static_cast<std::uint8_t>((v & 0xFF) >> 4);
        *out++ = static_cast<std::uint8_t>(v >> 8);
      }
}

void DrawCursorImage(std::uint16_t x, std::uint16_t y, std::uint16_t limitX, std::uint16_t limitY) {
  if (x >= limitX || y >= limitY) return;
  // The return above keeps this at 7 or less. With x = 317 and limitX = 320 the cut is 5, leaving
  // three pixels.
  int cut = std::max(0, 8 - (limitX - x));
  int rows = std::min(kRows, limitY - y);
  const std::uint8_t* masks = CursorMasks + cut * kCutBlock + (x % 4) * kAlignmentBlock;
  std::uint16_t address = ScreenAddress(VisiblePageOffset(), x, y);
  rt::OutPort(kSequencerIndex, kMapMask);
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      rt::OutPort(kSequencerData, *masks++);
      rt::VideoWrite(static_cast<std::uint16_t>(address + col), CursorColour);
    }
    address = static_cast<std::uint16_t>(address + ScrnLogicalByteWidth);
  }
}

void SaveUnderCursor(std::uint16_t pageOffset, std::uint16_t x, std::uint16_t y) {
  LatchCopy(ScreenAddress(pageOffset, x, y), true);
}

void RestoreUnderCursor(std::uint16_t pageOffset, std::uint16_t x, std::uint16_t y) {
  LatchCopy(ScreenAddress(pageOffset, x, y), false);
}

void SaveAndDraw() {
  SavedPageOffset = VisiblePageOffset();
  SavedX = MouseX;
  SavedY = MouseY;
  SaveUnderCursor(SavedPageOffset, SavedX, SavedY);
  // The saved position, not MouseX and MouseY afresh: an event during the save may have moved
  // them, and the image must lie over the background that the next restore puts back.
  DrawCursorImage(SavedX, SavedY, static_cast<std::uint16_t>(320 + PhysicalStartPixelX),
                  static_cast<std::uint16_t>(200 + PhysicalStartY));
}

void MoveCursor() {
  // Waits out a retrace already under way, so that the next loop catches the start of one.
  while (rt::InPort(kInputStatus1) & kRetrace) {
  }
  while (!(rt::InPort(kInputStatus1) & kRetrace)) {
  }
  // Must precede the new save, which would otherwise take the old cursor for background where the
  // two positions overlap.
  RestoreUnderCursor(SavedPageOffset, SavedX, SavedY);
  SaveAndDraw();
}

}  // namespace mouse_detail
