#pragma once
// The wavetable card's registers from a test or a benchmark, through the machine's ports.
#include <cstdint>

#include "pc/machine.h"

namespace testsupport {

// The wavetable card as a program drives it through its ports (at 240h unless `b` says
// otherwise): registers selected, then written or read as bytes or words; the card's memory
// through the address registers.
struct GusPorts {
  pc::Machine& m;
  std::uint16_t b = 0x240;

  void byteReg(std::uint8_t r, std::uint8_t v) {
    m.out(b + 0x103, r);
    m.out(b + 0x105, v);
  }
  void wordReg(std::uint8_t r, std::uint16_t v) {
    m.out(b + 0x103, r);
    m.outw(b + 0x104, v);
  }
  std::uint16_t readWord(std::uint8_t r) {
    m.out(b + 0x103, r);
    return m.inw(b + 0x104);
  }
  std::uint8_t readByte(std::uint8_t r) {
    m.out(b + 0x103, r);
    return m.in(b + 0x105);
  }
  void poke(std::uint32_t a, std::uint8_t v) {
    wordReg(0x43, static_cast<std::uint16_t>(a));
    byteReg(0x44, static_cast<std::uint8_t>(a >> 16));
    m.out(b + 0x107, v);
  }
  std::uint8_t peek(std::uint32_t a) {
    wordReg(0x43, static_cast<std::uint16_t>(a));
    byteReg(0x44, static_cast<std::uint8_t>(a >> 16));
    return m.in(b + 0x107);
  }
  // An address register pair (high, low) at a byte address plus a 9-bit fraction.
  void address(std::uint8_t high, std::uint32_t a, std::uint16_t fraction = 0) {
    wordReg(high, static_cast<std::uint16_t>(a >> 7));
    wordReg(static_cast<std::uint8_t>(high + 1),
            static_cast<std::uint16_t>((a & 0x7F) << 9 | fraction));
  }
  std::uint32_t position() { return (std::uint32_t{readWord(0x8A)} << 7) | (readWord(0x8B) >> 9); }
  void voice(int n) { m.out(b + 0x102, static_cast<std::uint8_t>(n)); }
  // Out of reset with the output on, `voices` active, all stopped and silent.
  void init(int voices) {
    byteReg(0x4C, 0);
    byteReg(0x4C, 1);
    byteReg(0x0E, static_cast<std::uint8_t>(0xC0 | (voices - 1)));
    for (int v = 0; v < 32; ++v) {
      voice(v);
      byteReg(0x00, 3);
      byteReg(0x0D, 3);
      wordReg(0x09, 0);
    }
    byteReg(0x4C, 3);
    m.out(b, 1);
  }
  // Voice n plays [start, end) from start, looping or not, at frequency control fc.
  void play(int n, std::uint32_t start, std::uint32_t end, std::uint16_t fc, bool loop,
            std::uint16_t volume = 0xF000, std::uint8_t pan = 7) {
    voice(n);
    byteReg(0x00, 3);
    address(0x02, start);
    address(0x04, end);
    address(0x0A, start);
    wordReg(0x01, fc);
    wordReg(0x09, volume);
    byteReg(0x0C, pan);
    byteReg(0x00, loop ? 0x08 : 0x00);
  }
};

}  // namespace testsupport
