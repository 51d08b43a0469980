#pragma once
// The mouse library: drives the DOS mouse driver (int 33h) and draws a cursor of its own, up to
// 8 x 14 pixels in one colour, straight into the displayed page of the unchained 256-colour
// mode. The driver calls MouseEventHandler on movement and on left/right presses and releases;
// the handler keeps the variables below, which the program polls, and moves the cursor image.
//
// While the cursor is shown, the handler changes VGA registers (Map Mask, graphics controller
// index and Bit Mask) at any moment without restoring them: hide the cursor or set CursorFrozen
// before drawing, and hide it before drawing where it stands.
#include <cstdint>

#include "runtime/cpu.h"

extern std::uint8_t MousePresent;         // 1 after a MouseInit that found a driver
extern std::uint8_t MouseButtonCount;     // low byte of the count the reset reported
extern std::uint16_t MouseDriverVersion;  // the driver's version (BX of int 33h function 24h)
extern std::uint8_t MouseDriverType;      // the driver's mouse type (CH of function 24h)
extern std::uint8_t MouseIrq;             // the mouse's interrupt line (CL of function 24h)
extern std::uint16_t MouseX;              // 0..320, screen pixels
extern std::uint16_t MouseY;              // 0..200
// The buttons of the last event: left alone, right alone, any other non-empty combination.
extern std::uint8_t LeftButton;
extern std::uint8_t RightButton;
extern std::uint8_t OtherButtons;
extern std::uint8_t CursorColour;  // the cursor image's colour (SetCursorShape)
extern std::uint8_t CursorHidden;  // 1 while the image is not on the screen
// Set by the program: the handler still tracks position and buttons but leaves the image.
extern std::uint8_t CursorFrozen;
inline constexpr std::size_t kCursorMasksSize = 1344;  // bytes of CursorMasks
// For each right-edge cut 0..7, alignment (x mod 4) 0..3 and row 0..13: the plane masks of three
// consecutive 4-pixel byte columns.
extern std::uint8_t CursorMasks[kCursorMasksSize];
// The background under the cursor: 3 byte columns x 14 rows at A000:FFD5h-FFFEh of every plane.
// The pages must stay below it.
extern rt::SegOff SaveArea;
extern std::uint16_t SavedPageOffset;  // the page the saved background belongs to
extern std::uint16_t SavedX;           // where the saved background came from: x
extern std::uint16_t SavedY;           // and y
// The lock between the event handler and SetMousePos: 0 free, 1 taken.
extern std::uint8_t MouseBusy;

// An arrow, one byte per row from the top, bit 0 the leftmost pixel; the hot spot is its point.
extern const std::uint8_t DefaultCursor[14];

// Resets the driver and sets the library up (cursor hidden, arrow in colour 255); false when
// no mouse driver answers, and then nothing changes.
bool MouseInit();
// Hides the cursor and switches the driver's calls off. Must be called before the program ends
// when MouseInit succeeded.
void MouseDone();
// `shape`: 14 bytes as DefaultCursor. The image on screen changes at its next redraw.
void SetCursorShape(const std::uint8_t* shape, std::uint8_t colour);
// Not counted: repeated calls act as one.
void ShowCursor();
// Takes the image off the screen, putting back what was under it.
void HideCursor();
// The area the driver keeps the position in, in screen pixels.
void SetMouseWindow(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);
// Moves position and cursor at once and clears the button flags.
void SetMousePos(std::uint16_t x, std::uint16_t y);
// The driver's event call: AX events, BX buttons, CX/DX position in driver units.
void MouseEventHandler(rt::Registers& regs);

// The library's unit initialiser (listed after GraphicsInit): clears the state.
void MouseLibraryInit();
