#pragma once
// Flood fill on the active page: every pixel of the seed's colour that is connected to the seed
// through horizontal and vertical neighbours of that colour, inside the clip rectangle, takes
// the fill colour. Diagonal neighbours do not connect.
#include <cstdint>

// Fills from the seed (x, y) with `colour`; nothing when the seed lies outside the clip
// rectangle.
void FloodFill(std::int16_t x, std::int16_t y, std::uint8_t colour);
