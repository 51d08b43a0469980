#pragma once
// The DMA card's DSP as the player reaches it: reset, command writes, and the DMA controller's
// channel 1.
#include <cstdint>

namespace sb_ports {

inline constexpr std::uint16_t kReset = 0x6;
inline constexpr std::uint16_t kReadData = 0xA;
inline constexpr std::uint16_t kWrite = 0xC;
inline constexpr std::uint16_t kReadStatus = 0xE;

inline constexpr std::uint8_t kSpeakerOn = 0xD1;
inline constexpr std::uint8_t kSpeakerOff = 0xD3;
inline constexpr std::uint8_t kHaltDma = 0xD0;
inline constexpr std::uint8_t kTimeConstant = 0x40;
inline constexpr std::uint8_t kDmaOutput8 = 0x14;
inline constexpr std::uint8_t kRaiseInterrupt = 0xF2;

// Resets the DSP at `base`; true when it answers with AAh within 100 status polls.
bool Reset(std::uint16_t base);
// Writes a command or data byte once the DSP is ready. A DSP that stays busy (or a port with
// nothing behind it) is given up on after a bounded wait rather than hanging the program.
void Write(std::uint16_t base, std::uint8_t value);
// Starts an 8-bit output transfer of 65536 bytes.
void StartTransfer(std::uint16_t base);

// DMA controller ports of channel 1.
inline constexpr std::uint16_t kDmaAddress1 = 0x02;
inline constexpr std::uint16_t kDmaCount1 = 0x03;
inline constexpr std::uint16_t kDmaPage1 = 0x83;
inline constexpr std::uint16_t kDmaSingleMask = 0x0A;
inline constexpr std::uint16_t kDmaMode = 0x0B;
inline constexpr std::uint16_t kDmaClearFlipFlop = 0x0C;

// Interrupt controller.
inline constexpr std::uint16_t kPicCommand = 0x20;
inline constexpr std::uint16_t kPicMask = 0x21;
inline constexpr std::uint8_t kEndOfInterrupt = 0x20;

}  // namespace sb_ports
