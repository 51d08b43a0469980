#pragma once
// The cursor image on the displayed page: the background saved to and restored from the save
// area with latch copies, and the image drawn from the precomputed masks.
#include <cstdint>

namespace mouse_detail {

// Start offset of the page being displayed.
std::uint16_t VisiblePageOffset();
void BuildCursorMasks(const std::uint8_t* shape);
// Cut at limitX / limitY (exclusive); nothing from there on.
void DrawCursorImage(std::uint16_t x, std::uint16_t y, std::uint16_t limitX, std::uint16_t limitY);
void SaveUnderCursor(std::uint16_t pageOffset, std::uint16_t x, std::uint16_t y);
void RestoreUnderCursor(std::uint16_t pageOffset, std::uint16_t x, std::uint16_t y);
// Saves at the current position on the displayed page and draws there, at the position it
// saved (SavedX, SavedY) even when an event moves MouseX and MouseY meanwhile.
void SaveAndDraw();
// At the next retrace start: background back where it was taken, then SaveAndDraw.
void MoveCursor();

}  // namespace mouse_detail
