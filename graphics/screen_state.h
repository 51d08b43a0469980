#pragma once
// The screen state every drawing routine reads: the logical screen, its pages, the display
// start, the clip rectangle and the fonts. Only SetModeX, SetClipRect, SetActivePage,
// SetDisplayStart and font selection change it. All zero at program start.
#include <cstdint>

// A font for DrawText: where its glyph table lies and how its characters are spaced.
struct FontDescriptor {
  std::uint8_t FirstChar;  // code of the first glyph
  std::uint8_t Advance;    // pixels from one character to the next; 0 = proportional
  std::uint8_t Height;     // rows per glyph
  std::uint16_t Reserved;  // never read or written by the library
  std::uint8_t* Glyphs;    // far pointer to the glyph table
};

extern std::uint8_t ActualPage;  // the page drawing goes to (SetActivePage)
extern std::uint8_t VisualPage;  // the page on screen (SetDisplayStart)
extern std::uint8_t LastPage;    // the highest page number: pages - 1
#ifdef GRAPHICS_LOCK_BUILD
// Non-zero holds back SetDisplayStart; set and cleared by code outside the library.
extern std::uint8_t DisplayLock;
extern std::uint16_t RefreshRate;
#endif
extern std::uint16_t ActualPageOffset;       // the active page's first byte in each plane
extern std::uint16_t ScrnLogicalPixelWidth;  // the logical screen's width in pixels
extern std::uint16_t ScrnLogicalByteWidth;   // its width in 4-pixel columns (bytes a row)
extern std::uint16_t ScrnLogicalHeight;      // its height in rows
extern std::uint16_t PhysicalStartPixelX;    // the display start: x in pixels
extern std::uint16_t PhysicalStartByteX;     // the display start: x in 4-pixel columns
extern std::uint16_t PhysicalStartY;         // the display start: y in rows
extern std::uint16_t MaxScrollX;             // the largest display start x (width - 320)
extern std::uint16_t MaxScrollY;             // the largest display start y (height - 200)
// The clip rectangle: x in 4-pixel columns, right and bottom edges exclusive.
extern std::uint16_t RightClip;
extern std::uint16_t LeftClip;
extern std::uint16_t TopClip;
extern std::uint16_t BottomClip;
extern FontDescriptor Font8x8;      // the video ROM's 8x8 font (set by SetModeX)
extern FontDescriptor Font8x14;     // the video ROM's 8x14 font
extern FontDescriptor CurrentFont;  // the font DrawText uses
// 1536 bytes on the heap, allocated by GraphicsInit and freed by the exit chain.
extern std::uint8_t* PaletteWorkArea;

inline constexpr std::uint16_t kPaletteWorkAreaSize = 1536;  // bytes of PaletteWorkArea

// Indexed by x mod 4.
extern const std::uint8_t PanningTable[4];
extern const std::uint8_t LeftEdgeMask[4];   // planes x mod 4 to 3
extern const std::uint8_t RightEdgeMask[4];  // planes below x mod 4; all four for 0

// Bytes of one page in each plane.
inline std::uint16_t PageSize() {
  return static_cast<std::uint16_t>(ScrnLogicalByteWidth * ScrnLogicalHeight);
}

// The library's unit initialiser: listed after rt::ConsoleInit in a program's units.
void GraphicsInit();

// Back to the program-start state (all zero, no work area); for runs that share a process.
void ResetScreenState();
