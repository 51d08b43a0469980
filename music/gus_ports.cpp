/*
 * Reaches the card through a register-select port and data ports at offsets from one stored base,
 * so SetBase must come first. The card keeps the last voice selected, which the voice register
 * accesses then apply to.
 */
#include "music/gus_ports.h"

#include "runtime/cpu.h"

namespace gus_ports {

namespace {
std::uint16_t g_base = 0;
}

void SetBase(std::uint16_t base) {
  g_base = base;
}
std::uint16_t Base() {
  return g_base;
}

void SelectVoice(std::uint8_t voice) {
  rt::OutPort(g_base + kVoiceSelect, voice);
}
void Write8(Register reg, std::uint8_t value) {
  rt::OutPort(g_base + kRegisterSelect, reg);
  rt::OutPort(g_base + kDataHigh, value);
}
void Write16(Register reg, std::uint16_t value) {
  rt::OutPort(g_base + kRegisterSelect, reg);
  rt::OutPortW(g_base + kDataLow, value);
}
std::uint8_t Read8(Register reg) {
  rt::OutPort(g_base + kRegisterSelect, reg);
  return rt::InPort(g_base + kDataHigh);
}
std::uint16_t Read16(Register reg) {
  rt::OutPort(g_base + kRegisterSelect, reg);
  return rt::InPortW(g_base + kDataLow);
}

// Bits 7 to 19 go to the high register, bits 0 to 6 to the top of the low one: 12345h becomes
// 0246h and 8A00h.
void WriteAddress(Register high, std::uint32_t address) {
  Write16(high, static_cast<std::uint16_t>((address >> 7) & 0x1FFF));
  Write16(static_cast<Register>(high + 1), static_cast<std::uint16_t>((address & 0x7F) << 9));
}

// Position of the selected voice, without its fraction and cut to the low 16 address bits.
std::uint16_t ReadPositionWord() {
  std::uint32_t high = Read16(kReadPosition) & 0x1FFF;
  std::uint32_t low = Read16(static_cast<Register>(kReadPosition + 1));
  return static_cast<std::uint16_t>((high << 7) | (low >> 9));
}

// The address is set anew for each byte.
void PokeDram(std::uint32_t address, std::uint8_t value) {
  Write16(kDramLow, static_cast<std::uint16_t>(address));
  Write8(kDramHigh, static_cast<std::uint8_t>(address >> 16));
  rt::OutPort(g_base + kDramData, value);
}

std::uint8_t PeekDram(std::uint32_t address) {
  Write16(kDramLow, static_cast<std::uint16_t>(address));
  Write8(kDramHigh, static_cast<std::uint8_t>(address >> 16));
  return rt::InPort(g_base + kDramData);
}

void Pause(int reads) {
  for (int i = 0; i < reads; ++i) rt::InPort(g_base + kMixControl);
}

}  // namespace gus_ports
