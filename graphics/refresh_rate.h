#pragma once
// The lock build's measurement of the display's frame rate with timer channel 0.
#include <cstdint>

// Frames per second between two retrace starts. Leaves channel 0 in mode 2 with count 65536.
std::uint16_t MeasureRefreshRate();
