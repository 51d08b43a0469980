/*
 * Holds the page, scroll, clip and font state the drawing routines share, and the small tables
 * they index by x mod 4. GraphicsInit allocates the palette work area and puts GraphicsExit at the
 * head of the exit chain; GraphicsExit frees the area and restores the handler that was there
 * before. ResetScreenState sets the variables back to their starting values.
 */
#include "graphics/screen_state.h"

#include "runtime/heap.h"
#include "runtime/system.h"

std::uint8_t ActualPage = 0;
std::uint8_t VisualPage = 0;
std::uint8_t LastPage = 0;
#ifdef GRAPHICS_LOCK_BUILD
std::uint8_t DisplayLock = 0;
std::uint16_t RefreshRate = 0;
#endif
std::uint16_t ActualPageOffset = 0;
std::uint16_t ScrnLogicalPixelWidth = 0;
std::uint16_t ScrnLogicalByteWidth = 0;
std::uint16_t ScrnLogicalHeight = 0;
std::uint16_t PhysicalStartPixelX = 0;
std::uint16_t PhysicalStartByteX = 0;
std::uint16_t PhysicalStartY = 0;
std::uint16_t MaxScrollX = 0;
std::uint16_t MaxScrollY = 0;
std::uint16_t RightClip = 0;
std::uint16_t LeftClip = 0;
std::uint16_t TopClip = 0;
std::uint16_t BottomClip = 0;
FontDescriptor Font8x8 = {};
FontDescriptor Font8x14 = {};
FontDescriptor CurrentFont = {};
std::uint8_t* PaletteWorkArea = nullptr;

const std::uint8_t PanningTable[4] = {0, 2, 4, 6};
// For pixels 5 up to but not including 7, LeftEdgeMask[1] & RightEdgeMask[3] is 0x0E & 0x07 =
// 0x06, planes 1 and 2.
const std::uint8_t LeftEdgeMask[4] = {0x0F, 0x0E, 0x0C, 0x08};
const std::uint8_t RightEdgeMask[4] = {0x0F, 0x01, 0x03, 0x07};

namespace {

rt::ExitProcedure savedExitProc = nullptr;

void GraphicsExit() {
  rt::FreeMem(PaletteWorkArea, kPaletteWorkAreaSize);
  PaletteWorkArea = nullptr;
  rt::ExitProc = savedExitProc;
}

}  // namespace

void GraphicsInit() {
  PaletteWorkArea = rt::GetMem(kPaletteWorkAreaSize);
  // Must run once per start: a second call would save GraphicsExit as its own predecessor.
  savedExitProc = rt::ExitProc;
  rt::ExitProc = GraphicsExit;
#ifdef GRAPHICS_LOCK_BUILD
  DisplayLock = 0;
#endif
}

void ResetScreenState() {
  ActualPage = VisualPage = LastPage = 0;
#ifdef GRAPHICS_LOCK_BUILD
  DisplayLock = 0;
  RefreshRate = 0;
#endif
  ActualPageOffset = ScrnLogicalPixelWidth = ScrnLogicalByteWidth = ScrnLogicalHeight = 0;
  PhysicalStartPixelX = PhysicalStartByteX = PhysicalStartY = 0;
  MaxScrollX = MaxScrollY = 0;
  RightClip = LeftClip = TopClip = BottomClip = 0;
  Font8x8 = Font8x14 = CurrentFont = {};
  PaletteWorkArea = nullptr;
  savedExitProc = nullptr;
}
