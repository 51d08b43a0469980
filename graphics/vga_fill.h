#pragma once
// Runs of video memory written with whatever the Map Mask enables: words where it can, as a
// string store would.
#include <cstdint>

#include "runtime/cpu.h"

inline void VideoFill(std::uint16_t offset, std::uint32_t count, std::uint8_t value) {
  auto word = static_cast<std::uint16_t>(value | (value << 8));
  rt::VideoStoreW(offset, count / 2, word);
  if (count & 1) rt::VideoWrite(static_cast<std::uint16_t>(offset + (count & ~1u)), value);
}
