/*
 * Holds the registers and two flags that pass between a caller and an interrupt handler. The byte
 * halves are computed from the 16-bit values by shift and mask, so a half and its word cannot
 * disagree. Handlers get the structure by reference, which is how results written here reach the
 * caller.
 */
#pragma once
// The register file a software interrupt service reads and writes.
#include <cstdint>

namespace pc {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  std::uint16_t si = 0, di = 0, bp = 0;
  std::uint16_t ds = 0, es = 0;
  bool carry = false;
  bool zero = false;

  static std::uint8_t Lo(std::uint16_t r) { return static_cast<std::uint8_t>(r); }
  static std::uint8_t Hi(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
  // The other half is kept: on 1234h, SetLo with 56h gives 1256h and SetHi with 56h gives 5634h.
  static void SetLo(std::uint16_t& r, std::uint8_t v) {
    r = static_cast<std::uint16_t>((r & 0xFF00) | v);
  }
  static void SetHi(std::uint16_t& r, std::uint8_t v) {
    r = static_cast<std::uint16_t>((r & 0x00FF) | (v << 8));
  }

  std::uint8_t al() const { return Lo(ax); }
  std::uint8_t ah() const { return Hi(ax); }
  std::uint8_t bl() const { return Lo(bx); }
  std::uint8_t bh() const { return Hi(bx); }
  std::uint8_t cl() const { return Lo(cx); }
  std::uint8_t ch() const { return Hi(cx); }
  std::uint8_t dl() const { return Lo(dx); }
  std::uint8_t dh() const { return Hi(dx); }
  void setAl(std::uint8_t v) { SetLo(ax, v); }
  void setAh(std::uint8_t v) { SetHi(ax, v); }
  void setBl(std::uint8_t v) { SetLo(bx, v); }
  void setBh(std::uint8_t v) { SetHi(bx, v); }
  void setCl(std::uint8_t v) { SetLo(cx, v); }
  void setCh(std::uint8_t v) { SetHi(cx, v); }
  void setDl(std::uint8_t v) { SetLo(dx, v); }
  void setDh(std::uint8_t v) { SetHi(dx, v); }
};

}  // namespace pc
