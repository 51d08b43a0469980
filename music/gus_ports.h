#pragma once
// The card's registers as the player reaches them: select a voice and a register, then write
// or read the data ports.
#include <cstdint>

namespace gus_ports {

inline constexpr std::uint16_t kMixControl = 0x000;
inline constexpr std::uint16_t kIrqStatus = 0x006;
inline constexpr std::uint16_t kVoiceSelect = 0x102;
inline constexpr std::uint16_t kRegisterSelect = 0x103;
inline constexpr std::uint16_t kDataLow = 0x104;
inline constexpr std::uint16_t kDataHigh = 0x105;
inline constexpr std::uint16_t kDramData = 0x107;

enum Register : std::uint8_t {
  kVoiceControl = 0x00,
  kFrequency = 0x01,
  kLoopStart = 0x02,  // high, then low at +1
  kEnd = 0x04,        // high, then low at +1
  kRampRate = 0x06,
  kRampStart = 0x07,
  kRampEnd = 0x08,
  kCurrentVolume = 0x09,
  kPosition = 0x0A,  // high, then low at +1
  kPan = 0x0C,
  kVolumeControl = 0x0D,
  kActiveVoices = 0x0E,
  kDmaControl = 0x41,
  kDramLow = 0x43,
  kDramHigh = 0x44,
  kTimerControl = 0x45,
  kSamplingControl = 0x49,
  kReset = 0x4C,
  kReadPosition = 0x8A,  // high, then low at +1
  kReadVoiceIrq = 0x8F,
};

void SetBase(std::uint16_t base);
std::uint16_t Base();

void SelectVoice(std::uint8_t voice);
void Write8(Register reg, std::uint8_t value);
void Write16(Register reg, std::uint16_t value);
std::uint8_t Read8(Register reg);
std::uint16_t Read16(Register reg);
// A 20-bit card address into a high/low register pair.
void WriteAddress(Register high, std::uint32_t address);
std::uint16_t ReadPositionWord();
void PokeDram(std::uint32_t address, std::uint8_t value);
std::uint8_t PeekDram(std::uint32_t address);
// The pause after voice control and position writes: `reads` reads of the mix control port.
void Pause(int reads = 6);

}  // namespace gus_ports
