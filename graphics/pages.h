#pragma once
// The page drawing goes to, the display start (hardware scrolling and page flipping in step
// with the vertical retrace) and the plain retrace wait that paces program loops.
#include <cstdint>

// Ignored when page > LastPage. Touches no hardware.
void SetActivePage(std::uint8_t page);
// Shows pixel (x, y) of `page` at the top left; returns at the start of the next vertical
// retrace, and the frame after it shows the new position. Ignored when page > LastPage.
void SetDisplayStart(std::uint16_t x, std::uint16_t y, std::uint8_t page);
// Returns at the start of the next vertical retrace (a retrace under way ends first).
void WaitRetrace();
