#pragma once
// Pixels, lines and filled rectangles on the active page. Nothing is clipped: coordinates go
// through the address formula modulo 65536.
#include <cstdint>

// Sets pixel (x, y) of the active page.
void PutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
// Leaves Read Map Select at the pixel's plane.
std::uint8_t GetPixel(std::uint16_t x, std::uint16_t y);
// Both end points are drawn; the pixels do not depend on their order.
void DrawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour);
// Columns x1 to x2 - 1, rows y1 to y2 - 1; nothing when x2 <= x1 or y2 <= y1.
void FillRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour);
