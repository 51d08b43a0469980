#pragma once
// The PC's first megabyte. A real-mode address is segment * 16 + offset; a host pointer into
// this array is what the toolkit calls a far pointer.
#include <array>
#include <cstdint>
#include <cstring>

#include "pc/core/seg_off.h"

namespace pc {

inline constexpr std::uint32_t kMemorySize = 1u << 20;

constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
  return ((std::uint32_t{segment} << 4) + offset) & (kMemorySize - 1);
}

// Places in the BIOS data area (segment 40h) that the BIOS stand-ins keep.
namespace bda {
inline constexpr std::uint32_t kShiftFlags = 0x417;     // the BIOS keyboard's shift and lock states
inline constexpr std::uint32_t kHeldKeys = 0x418;       // left Ctrl and Alt, lock keys held down
inline constexpr std::uint32_t kKeyboardState = 0x496;  // right Ctrl and Alt held down
inline constexpr std::uint32_t kTimerTicks = 0x46C;     // 32-bit ticks since midnight
inline constexpr std::uint32_t kMidnightFlag = 0x470;   // set when the tick count rolls over
inline constexpr std::uint32_t kVideoMode = 0x449;
inline constexpr std::uint32_t kScreenColumns = 0x44A;
inline constexpr std::uint32_t kCursorPos = 0x450;  // row/column of page 0
inline constexpr std::uint32_t kCrtcBase = 0x463;
}  // namespace bda

class Memory {
 public:
  Memory() { bytes_.fill(0); }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }

  std::uint8_t* at(std::uint32_t linear) { return bytes_.data() + (linear & (kMemorySize - 1)); }
  std::uint8_t* at(std::uint16_t segment, std::uint16_t offset) {
    return at(Linear(segment, offset));
  }

  bool contains(const void* p) const {
    auto* b = static_cast<const std::uint8_t*>(p);
    return b >= bytes_.data() && b < bytes_.data() + kMemorySize;
  }
  std::uint32_t linearOf(const void* p) const {
    return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - bytes_.data());
  }
  // The canonical segment:offset of a linear address: offset below 16.
  static SegOff Normalized(std::uint32_t linear) {
    return {static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 15)};
  }

  std::uint8_t read8(std::uint32_t a) const { return bytes_[a & (kMemorySize - 1)]; }
  std::uint16_t read16(std::uint32_t a) const {
    return static_cast<std::uint16_t>(read8(a) | (read8(a + 1) << 8));
  }
  std::uint32_t read32(std::uint32_t a) const {
    return std::uint32_t{read16(a)} | (std::uint32_t{read16(a + 2)} << 16);
  }
  void write8(std::uint32_t a, std::uint8_t v) { bytes_[a & (kMemorySize - 1)] = v; }
  void write16(std::uint32_t a, std::uint16_t v) {
    write8(a, static_cast<std::uint8_t>(v));
    write8(a + 1, static_cast<std::uint8_t>(v >> 8));
  }
  void write32(std::uint32_t a, std::uint32_t v) {
    write16(a, static_cast<std::uint16_t>(v));
    write16(a + 2, static_cast<std::uint16_t>(v >> 16));
  }

 private:
  // Aligned so that host objects the toolkit keeps in emulated memory are aligned too.
  alignas(64) std::array<std::uint8_t, kMemorySize> bytes_;
};

}  // namespace pc
