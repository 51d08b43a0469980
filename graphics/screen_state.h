#pragma once
// The screen state every drawing routine reads: the logical screen, its pages, the display
// start, the clip rectangle and the fonts. Only SetModeX, SetClipRect, SetActivePage,
// SetDisplayStart and font selection change it. All zero at program start.
#include <cstdint>

struct FontDescriptor {
  std::uint8_t FirstChar;  // code of the first glyph
  std::uint8_t Advance;    // pixels from one character to the next; 0 = proportional
  std::uint8_t Height;     // rows per glyph
  std::uint16_t Reserved;  // never read or written by the library
  std::uint8_t* Glyphs;    // far pointer to the glyph table
};

extern std::uint8_t ActualPage;
extern std::uint8_t VisualPage;
extern std::uint8_t LastPage;
#ifdef GRAPHICS_LOCK_BUILD
// Non-zero holds back SetDisplayStart; set and cleared by code outside the library.
extern std::uint8_t DisplayLock;
extern std::uint16_t RefreshRate;
#endif
extern std::uint16_t ActualPageOffset;
extern std::uint16_t ScrnLogicalPixelWidth;
extern std::uint16_t ScrnLogicalByteWidth;
extern std::uint16_t ScrnLogicalHeight;
extern std::uint16_t PhysicalStartPixelX;
extern std::uint16_t PhysicalStartByteX;
extern std::uint16_t PhysicalStartY;
extern std::uint16_t MaxScrollX;
extern std::uint16_t MaxScrollY;
// The clip rectangle: x in 4-pixel columns, right and bottom edges exclusive.
extern std::uint16_t RightClip;
extern std::uint16_t LeftClip;
extern std::uint16_t TopClip;
extern std::uint16_t BottomClip;
extern FontDescriptor Font8x8;
extern FontDescriptor Font8x14;
extern FontDescriptor CurrentFont;
// 1536 bytes on the heap, allocated by GraphicsInit and freed by the exit chain.
extern std::uint8_t* PaletteWorkArea;

inline constexpr std::uint16_t kPaletteWorkAreaSize = 1536;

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
