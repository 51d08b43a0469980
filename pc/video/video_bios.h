#pragma once
// The video BIOS (int 10h): mode set 13h and 3, teletype output, cursor position, font
// information and the display combination query. It programs the VGA through its registers,
// as the real ROM code does through ports.
#include <array>
#include <cstdint>

#include "pc/core/cpu.h"
#include "pc/core/device.h"
#include "pc/core/memory.h"
#include "pc/core/registers.h"
#include "pc/core/unimplemented_accesses.h"

namespace pc {

class Vga;

class VideoBios final : public Device {
 public:
  static constexpr std::uint8_t kTextMode = 0x03;
  static constexpr std::uint8_t kGraphicsMode = 0x13;

  // A VGA BIOS function it does not provide goes to `unimplemented`.
  VideoBios(Cpu& cpu, Memory& memory, Vga& vga, UnimplementedAccesses& unimplemented);
  // Power-on: vector 10h taken and the text screen set up, as the BIOS leaves them.
  void reset() override;

  // Programs the adapter for mode 3 or 13h (other numbers are ignored); `clear` = false keeps
  // video memory, as mode numbers with bit 7 set ask. Takes no virtual time itself.
  void setMode(std::uint8_t mode, bool clear = true);
  std::uint8_t mode() const;
  // Mode sets the program asked of int 10h since power-on, by mode number (0-7Fh).
  std::uint32_t modeSets(std::uint8_t mode) const { return modeSets_[mode & 0x7F]; }
  // Writes one character at the cursor (CR, LF, BS and BEL act), scrolling at the bottom.
  void teletype(std::uint8_t ch);
  // Writes a character and attribute at a screen position of the text screen.
  void putCell(int row, int column, std::uint8_t ch, std::uint8_t attribute);

 private:
  void service(Registers& regs);
  void fontInformation(Registers& regs);
  void unimplemented(const Registers& regs, bool withSubfunction);
  void setCursor(int row, int column);
  void scrollUp();
  void programMode13h();
  void programMode3();

  Cpu& cpu_;
  UnimplementedAccesses& unimplemented_;
  Memory& memory_;
  Vga& vga_;
  std::array<std::uint32_t, 128> modeSets_{};
};

}  // namespace pc
