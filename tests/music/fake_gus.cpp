/*
 * Decodes port accesses into a register map and a 1 MB memory. A write to the voice or register
 * select port only stores a selection, which the next data access uses, so the order of port
 * writes matters. Registers 43h and 44h together address the memory that the data port at offset
 * 107h reads and writes. Other register writes also go to a log, which takeLog hands over and
 * empties.
 */
#include "tests/music/fake_gus.h"

#include <fmt/format.h>

#include <utility>

namespace musictest {

namespace {
// Key prefix for registers that belong to the card and not to a voice: register 4Ch is kept at 255
// * 256 + 4Ch, whichever voice is selected.
constexpr int kGlobal = 255;
bool IsGlobal(int reg) {
  return reg >= 0x40 && reg < 0x80;
}
}  // namespace

// Claims two windows of 16 ports, at base and at base + 100h. Both use the same handlers, which
// subtract base_, so the decoder sees offsets 000h-00Fh and 100h-10Fh. The handlers hold `this`,
// so the object must stay at its address while the ports are claimed.
FakeGus::FakeGus(pc::Machine& machine, std::uint16_t base) : base_(base) {
  auto handlers = [this] {
    return pc::PortHandlers{
        .read8 = [this](std::uint16_t p) -> std::uint8_t {
          return static_cast<std::uint8_t>(read(static_cast<std::uint16_t>(p - base_), false));
        },
        .write8 = [this](
                      std::uint16_t p,
                      std::uint8_t v) { write(static_cast<std::uint16_t>(p - base_), v, false); },
        .read16 =
            [this](std::uint16_t p) { return read(static_cast<std::uint16_t>(p - base_), true); },
        .write16 = [this](
                       std::uint16_t p,
                       std::uint16_t v) { write(static_cast<std::uint16_t>(p - base_), v, true); },
    };
  };
  low_ = machine.ports().claim(base, 16, handlers());
  high_ = machine.ports().claim(static_cast<std::uint16_t>(base + 0x100), 16, handlers());
}

// A register that was never written reads as 0, and asking for it adds no entry to the map.
std::uint16_t FakeGus::voiceRegister(int voice, int reg) const {
  auto it = registers_.find(voice * 256 + reg);
  return it == registers_.end() ? 0 : it->second;
}

std::uint16_t FakeGus::globalRegister(int reg) const {
  return voiceRegister(kGlobal, reg);
}

// Splits the address as the card's position registers do: the upper bits in 0Ah, the low seven at
// the top of 0Bh. Address 1001 gives 7 and 105 << 9 = D200h. Nothing is logged, so tests can move
// a voice without disturbing the expected writes.
void FakeGus::setPosition(int voice, std::uint32_t address) {
  registers_[voice * 256 + 0x0A] = static_cast<std::uint16_t>(address >> 7);
  registers_[voice * 256 + 0x0B] = static_cast<std::uint16_t>((address & 0x7F) << 9);
}

std::vector<std::string> FakeGus::takeLog() {
  return std::exchange(log_, {});
}

void FakeGus::write(std::uint16_t offset, std::uint16_t value, bool word) {
  switch (offset) {
    case 0x000:
      mix_ = static_cast<std::uint8_t>(value);
      return;
    case 0x102:
      voice_ = static_cast<std::uint8_t>(value);
      return;
    case 0x103:
      reg_ = static_cast<std::uint8_t>(value);
      return;
    case 0x104:
    case 0x105: {
      int key = (IsGlobal(reg_) ? kGlobal : voice_) * 256 + reg_;
      // A byte for offset 105h is stored as a plain value, so 40h written to 0Dh reads back and
      // logs as 40, not 4000. A byte for 104h replaces just the low half of a 16-bit register.
      std::uint16_t v = offset == 0x105 ? static_cast<std::uint16_t>(value & 0xFF) : value;
      if (!word && offset == 0x104)
        v = static_cast<std::uint16_t>((registers_[key] & 0xFF00) | (value & 0xFF));
      registers_[key] = v;
      if (reg_ != 0x43 && reg_ != 0x44) {
        log_.push_back(IsGlobal(reg_) ? fmt::format("{:02X}={:X}", reg_, v)
                                      : fmt::format("v{} {:02X}={:X}", voice_, reg_, v));
      }
      return;
    }
    case 0x107: {
      // Register 43h holds the low 16 address bits and 44h those above; the mask wraps the result
      // at 1 MB.
      std::uint32_t address = globalRegister(0x43) | (std::uint32_t{globalRegister(0x44)} << 16);
      dram_[address & 0xFFFFF] = static_cast<std::uint8_t>(value);
      return;
    }
    default:
      return;
  }
}

std::uint16_t FakeGus::read(std::uint16_t offset, bool word) {
  switch (offset) {
    case 0x104:
    case 0x105: {
      // Voice registers are read back at their number plus 80h: selecting 8Ah reads 0Ah, where
      // setPosition and the player's own writes put the position.
      int reg = reg_ >= 0x80 && !IsGlobal(reg_ & 0x7F) ? reg_ & 0x7F : reg_;
      std::uint16_t v = IsGlobal(reg) ? globalRegister(reg) : voiceRegister(voice_, reg);
      if (offset == 0x105) return static_cast<std::uint16_t>(v & 0xFF);
      return word ? v : static_cast<std::uint16_t>(v & 0xFF);
    }
    case 0x107: {
      std::uint32_t address = globalRegister(0x43) | (std::uint32_t{globalRegister(0x44)} << 16);
      return dram_[address & 0xFFFFF];
    }
    default:
      return 0;
  }
}

}  // namespace musictest
