#pragma once
// A register-level stand-in for the wavetable card: it keeps the registers and memory the
// player writes, answers the memory test and position reads, and logs every register write as
// text ("v0 0D=40"), so tests can compare the writes of one GusTick call with a short list.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace musictest {

class FakeGus {
 public:
  FakeGus(pc::Machine& machine, std::uint16_t base);

  std::uint8_t dram(std::uint32_t address) const { return dram_[address & 0xFFFFF]; }
  std::uint16_t voiceRegister(int voice, int reg) const;
  std::uint16_t globalRegister(int reg) const;
  // Moves a voice as if it had played up to card address `address`.
  void setPosition(int voice, std::uint32_t address);
  std::uint8_t mixControl() const { return mix_; }
  // Register writes since the last call (DRAM address writes left out).
  std::vector<std::string> takeLog();

 private:
  void write(std::uint16_t offset, std::uint16_t value, bool word);
  std::uint16_t read(std::uint16_t offset, bool word);

  std::uint16_t base_;
  std::vector<std::uint8_t> dram_ = std::vector<std::uint8_t>(1 << 20);
  std::uint8_t voice_ = 0;
  std::uint8_t reg_ = 0;
  std::uint8_t mix_ = 0;
  std::map<int, std::uint16_t> registers_;  // voice * 256 + register; globals at voice 255
  std::vector<std::string> log_;
  pc::PortHandle low_, high_;
};

}  // namespace musictest
