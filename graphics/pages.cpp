#include "graphics/pages.h"

#include "graphics/screen_state.h"
#include "graphics/vga_registers.h"

namespace {

bool StatusBit(std::uint8_t bit) {
  return (rt::InPort(vga::kInputStatus1) & bit) != 0;
}

}  // namespace

void SetActivePage(std::uint8_t page) {
  if (page > LastPage) return;
  ActualPageOffset = static_cast<std::uint16_t>(PageSize() * page);
  ActualPage = page;
}

void SetDisplayStart(std::uint16_t x, std::uint16_t y, std::uint8_t page) {
  if (page > LastPage) return;
  VisualPage = page;
  PhysicalStartY = y;
  PhysicalStartPixelX = x;
  PhysicalStartByteX = static_cast<std::uint16_t>(x / 4);
  auto start = static_cast<std::uint16_t>(ScrnLogicalByteWidth * y + PageSize() * page + x / 4);
  std::uint8_t pan = PanningTable[x % 4];
#ifdef GRAPHICS_LOCK_BUILD
  // Cleared from another context (an interrupt handler); let time pass until then.
  while (DisplayLock != 0) rt::Spin();
#endif
  // Change the address in the displayed part, so that it cannot be taken over half-written.
  while (StatusBit(vga::kStatusBlanking)) {
  }
  rt::Cli();
  vga::SetIndexed(vga::kCrtcIndex, vga::kCrtcStartLow, static_cast<std::uint8_t>(start));
  vga::SetIndexed(vga::kCrtcIndex, vga::kCrtcStartHigh, static_cast<std::uint8_t>(start >> 8));
  rt::Sti();
  // The new address is latched now; panning changes at once, so it waits for the same moment.
  while (!StatusBit(vga::kStatusRetrace)) {
  }
  rt::Cli();
  rt::OutPort(vga::kAttribute, vga::kAttrPanningOn);
  rt::OutPort(vga::kAttribute, pan);
  rt::Sti();
}

void WaitRetrace() {
  while (StatusBit(vga::kStatusRetrace)) {
  }
  while (!StatusBit(vga::kStatusRetrace)) {
  }
}
