#pragma once
// Filled triangles on the active page, clipped to the clip rectangle. Exact integer edge
// stepping: on each row below the top vertex down to the bottom vertex, the pixels from the
// rounded-up left edge to the rounded-up right edge are filled, so the vertex order does not
// matter and triangles sharing an edge neither overlap nor leave gaps along it.
#include <cstdint>

// Coordinates are signed; differences between them must fit in 16 bits.
void FillTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                  std::int16_t x3, std::int16_t y3, std::uint8_t colour);
