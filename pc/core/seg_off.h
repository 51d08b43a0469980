#pragma once
// A real-mode address as segment and offset, the form in which DOS code and drivers hand
// addresses around.
#include <cstdint>

namespace pc {

struct SegOff {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const SegOff&) const = default;
};

}  // namespace pc
