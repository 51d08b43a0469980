#pragma once
// Entering the unchained 256-colour mode for a chosen logical screen, leaving it, and the clip
// rectangle.
#include <cstdint>

// Returns the number of pages, or 0 when the size is refused: then the mode on screen and every
// screen-state variable stay as they were.
std::uint8_t SetModeX(std::uint16_t width, std::uint16_t height);
// Back to 80x25 text; the screen state keeps describing the last logical screen.
void SetTextMode();
// x in 4-pixel columns, y in rows; each pair is ordered, nothing is checked.
void SetClipRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);
