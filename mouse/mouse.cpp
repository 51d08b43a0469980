#include "mouse/mouse.h"

#include <cstring>

#include "mouse/cursor_image.h"

std::uint8_t MousePresent;
std::uint8_t MouseButtonCount;
std::uint16_t MouseDriverVersion;
std::uint8_t MouseDriverType;
std::uint8_t MouseIrq;
std::uint16_t MouseX;
std::uint16_t MouseY;
std::uint8_t LeftButton;
std::uint8_t RightButton;
std::uint8_t OtherButtons;
std::uint8_t CursorColour;
std::uint8_t CursorHidden;
std::uint8_t CursorFrozen;
std::uint8_t CursorMasks[kCursorMasksSize];
rt::SegOff SaveArea;
std::uint16_t SavedPageOffset;
std::uint16_t SavedX;
std::uint16_t SavedY;
std::uint8_t MouseBusy;

const std::uint8_t DefaultCursor[14] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F,
                                        0xFF, 0x1F, 0x1B, 0x30, 0x30, 0x60, 0x60};

namespace {

constexpr rt::SegOff kSaveArea{0xA000, 0xFFD5};

// Event bits: movement, left press and release, right press and release.
constexpr std::uint16_t kEventMask = 0x1F;
constexpr std::uint16_t kMoved = 0x01;

rt::Registers MouseCall(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  rt::Registers r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  rt::Intr(0x33, r);
  return r;
}

void ClearButtons() {
  LeftButton = OtherButtons = RightButton = 0;
}

// The handler runs from the driver's interrupt; time passing here is when it can.
void WaitWhileBusy() {
  while (MouseBusy != 0) rt::Spin();
}

}  // namespace

void MouseLibraryInit() {
  MousePresent = MouseButtonCount = MouseDriverType = MouseIrq = 0;
  MouseDriverVersion = MouseX = MouseY = 0;
  ClearButtons();
  CursorColour = CursorHidden = CursorFrozen = 0;
  std::memset(CursorMasks, 0, sizeof CursorMasks);
  SaveArea = kSaveArea;
  SavedPageOffset = SavedX = SavedY = 0;
  MouseBusy = 0;
}

bool MouseInit() {
  rt::Registers reset = MouseCall(0x0000);
  if (reset.ax == 0) return false;
  MousePresent = 1;
  MouseButtonCount = static_cast<std::uint8_t>(reset.bx);
  MouseCall(0x0002);
  CursorHidden = 1;
  MouseCall(0x0007, 0, 640);
  MouseCall(0x0008, 0, 200);
  // One mickey per screen pixel both ways: the driver counts half pixels horizontally.
  MouseCall(0x000F, 4, 8);
  rt::Registers pos = MouseCall(0x0003);
  MouseX = static_cast<std::uint16_t>(pos.cx >> 1);
  MouseY = pos.dx;
  rt::Registers install;
  install.ax = 0x000C;
  install.cx = kEventMask;
  rt::SegOff handler = rt::ProcAddress(MouseEventHandler);
  install.es = handler.segment;
  install.dx = handler.offset;
  rt::Intr(0x33, install);
  rt::Registers info = MouseCall(0x0024);
  MouseDriverVersion = info.bx;
  MouseDriverType = static_cast<std::uint8_t>(info.cx >> 8);
  MouseIrq = static_cast<std::uint8_t>(info.cx);
  SetCursorShape(DefaultCursor, 255);
  return true;
}

void MouseDone() {
  if (!MousePresent) return;
  HideCursor();
  MouseCall(0x000C, 0, 0);
  MousePresent = 0;
}

void SetCursorShape(const std::uint8_t* shape, std::uint8_t colour) {
  if (!MousePresent) return;
  mouse_detail::BuildCursorMasks(shape);
  CursorColour = colour;
}

void ShowCursor() {
  if (!MousePresent || CursorHidden != 1) return;
  WaitWhileBusy();
  // Still marked hidden while it saves and draws, so the handler cannot redraw meanwhile. An
  // event in that time moves only MouseX and MouseY: follow it before the handler takes over.
  mouse_detail::SaveAndDraw();
  while (SavedX != MouseX || SavedY != MouseY) {
    mouse_detail::RestoreUnderCursor(SavedPageOffset, SavedX, SavedY);
    mouse_detail::SaveAndDraw();
  }
  CursorHidden = 0;
}

void HideCursor() {
  if (!MousePresent || CursorHidden == 1) return;
  WaitWhileBusy();
  // Marked hidden before the saved position is read: a handler call during the restore then
  // tracks the mouse but leaves the image alone. Taking MouseBusy instead would drop the event
  // and lose the position; disabling interrupts would hold the driver up.
  CursorHidden = 1;
  mouse_detail::RestoreUnderCursor(SavedPageOffset, SavedX, SavedY);
}

void SetMouseWindow(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
  if (!MousePresent) return;
  MouseCall(0x0007, static_cast<std::uint16_t>(2 * x1), static_cast<std::uint16_t>(2 * x2));
  MouseCall(0x0008, y1, y2);
}

void SetMousePos(std::uint16_t x, std::uint16_t y) {
  if (!MousePresent) return;
  WaitWhileBusy();
  MouseBusy = 1;
  MouseX = x;
  MouseY = y;
  MouseCall(0x0004, static_cast<std::uint16_t>(2 * x), y);
  if (CursorHidden != 1) mouse_detail::MoveCursor();
  ClearButtons();
  MouseBusy = 0;
}

void MouseEventHandler(rt::Registers& regs) {
  if (MouseBusy == 1) return;
  MouseBusy = 1;
  ClearButtons();
  switch (regs.bx) {
    case 0:
      break;
    case 1:
      LeftButton = 1;
      break;
    case 2:
      RightButton = 1;
      break;
    default:
      OtherButtons = 1;
      break;
  }
  if (regs.ax & kMoved) {
    MouseX = static_cast<std::uint16_t>(regs.cx >> 1);
    MouseY = regs.dx;
    if (CursorHidden != 1 && CursorFrozen != 1) mouse_detail::MoveCursor();
  }
  MouseBusy = 0;
}
