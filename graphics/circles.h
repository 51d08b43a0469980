#pragma once
// Circle outlines and filled discs on the active page, each inscribed in a square box given by
// its top-left corner and its side (the diameter), so even diameters exist. Nothing is clipped:
// a box that crosses the right or bottom edge of the logical screen goes on through the address
// arithmetic (modulo 65536), into the next row or page, and never outside video memory.
#include <cstdint>

// The outline of the circle in the box at (x, y) of side `diameter`.
void DrawCircle(std::uint16_t x, std::uint16_t y, std::uint16_t diameter, std::uint8_t colour);
// Covers exactly the outline's pixels and everything between them on each row.
void FillCircle(std::uint16_t x, std::uint16_t y, std::uint16_t diameter, std::uint8_t colour);
