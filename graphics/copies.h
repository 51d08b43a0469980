#pragma once
// Clearing the active page and copies from video memory to video memory through the latches:
// one read and one write move a 4-pixel column, and every pixel keeps its plane (x mod 4).
#include <cstdint>

// Sets every pixel of the active page to colour 0.
void ClearActivePage();
// Nothing unless both pages are at most LastPage and differ.
void CopyPage(std::uint8_t source, std::uint8_t destination);
// Pixels x1..x2-1 of rows y1..y2-1 of an area with rows sourceWidth/4 bytes apart starting at
// sourcePage, to the area with rows destWidth/4 apart starting at destPage, top-left column
// dx/4 and top row dy. Copies forward only; dx mod 4 is ignored.
void CopyRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint16_t dx, std::uint16_t dy, std::uint8_t sourcePage, std::uint8_t destPage,
              std::uint16_t sourceWidth, std::uint16_t destWidth);
// Within the active page: columns x1/4 to (x2+3)/4 and rows y1 to y2, all included, to the
// columns from dx/4 and rows from dy. Source and destination may overlap.
void CopyRectInPage(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                    std::uint16_t dx, std::uint16_t dy);
