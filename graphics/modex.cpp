/*
 * Sets BIOS mode 13h and reprograms it so that each address reaches four pixels, one per plane.
 * SetModeX first checks the size, then fills in the screen state that drawing, paging and clipping
 * read, and only then touches the hardware.
 */
#include "graphics/modex.h"

#include <algorithm>

#include "graphics/refresh_rate.h"
#include "graphics/screen_state.h"
#include "graphics/vga_registers.h"

namespace {

void BiosSetMode(std::uint8_t mode) {
  rt::Registers r;
  r.ax = mode;
  rt::Intr(0x10, r);
}

// BIOS function 1130h returns the address of the font chosen by BH in ES:BP.
FontDescriptor RomFont(std::uint8_t which, std::uint8_t height) {
  rt::Registers r;
  r.ax = 0x1130;
  r.setBh(which);
  rt::Intr(0x10, r);
  return FontDescriptor{0, 8, height, 0, rt::FarPtr(r.es, r.bp)};
}

}  // namespace

std::uint8_t SetModeX(std::uint16_t width, std::uint16_t height) {
  // Checked before anything is assigned: after a refusal the state still describes the mode on
  // screen, which the program keeps drawing in.
  if (height < 200 || width < 320) return 0;
  // Made even because the CRTC offset register counts the pitch in units of two bytes: width 326
  // gives 81, then 80, a logical width of 320.
  auto b = static_cast<std::uint16_t>((width / 4) & ~1u);
  std::uint32_t pageBytes = std::uint32_t{b} * height;
  // 65536 would wrap to an empty page in 16 bits.
  if (pageBytes > 0xFFFF) return 0;

  LeftClip = TopClip = 0;
  PhysicalStartPixelX = PhysicalStartByteX = PhysicalStartY = 0;
  ScrnLogicalHeight = BottomClip = height;
  MaxScrollY = static_cast<std::uint16_t>(height - 200);
  ScrnLogicalPixelWidth = static_cast<std::uint16_t>(4 * b);
  ScrnLogicalByteWidth = RightClip = b;
  MaxScrollX = static_cast<std::uint16_t>((b - 80) * 4);
  // For 320x200 a page takes 16000 bytes; 65535 / 16000 = 4, so the last page is 3.
  LastPage = static_cast<std::uint8_t>(0xFFFF / pageBytes - 1);
  ActualPage = VisualPage = 0;
  ActualPageOffset = 0;

  BiosSetMode(0x13);
  // Chain-4 goes off here, and the two CRTC writes below make the display fetch single consecutive
  // bytes to match.
  vga::SetIndexed(vga::kSequencerIndex, vga::kSeqMemoryMode, 0x06);
  vga::SetIndexed(vga::kSequencerIndex, vga::kSeqReset, 0x03);
  vga::SetIndexed(vga::kCrtcIndex, vga::kCrtcUnderline, 0x00);
  vga::SetIndexed(vga::kCrtcIndex, vga::kCrtcModeControl, 0xE3);
  vga::SetMapMask(0x0F);
  // With four planes enabled, these 64K addresses clear all 256K, so the further pages start in
  // colour 0 too.
  for (std::uint32_t offset = 0; offset < 0x10000; offset += 2)
    rt::VideoWriteW(static_cast<std::uint16_t>(offset), 0);
  vga::SetIndexed(vga::kCrtcIndex, vga::kCrtcOffset, static_cast<std::uint8_t>(b / 2));

  rt::Registers r;
  r.ax = 0xCB00;
  rt::Intr(0x10, r);
  Font8x8 = CurrentFont = RomFont(0x03, 8);
  Font8x14 = RomFont(0x02, 14);
#ifdef GRAPHICS_LOCK_BUILD
  RefreshRate = MeasureRefreshRate();
#endif
  return static_cast<std::uint8_t>(LastPage + 1);
}

void SetTextMode() {
  BiosSetMode(0x03);
}

void SetClipRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
  LeftClip = std::min(x1, x2);
  RightClip = std::max(x1, x2);
  TopClip = std::min(y1, y2);
  BottomClip = std::max(y1, y2);
}
