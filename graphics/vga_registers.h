#pragma once
// Ports and register indexes of the VGA as the graphics library drives it. A 16-bit write to an
// index port sets the index from the low byte and the register from the high byte.
#include <cstdint>

#include "runtime/cpu.h"

namespace vga {

inline constexpr std::uint16_t kAttribute = 0x3C0;
inline constexpr std::uint16_t kSequencerIndex = 0x3C4;
inline constexpr std::uint16_t kSequencerData = 0x3C5;
inline constexpr std::uint16_t kGraphicsIndex = 0x3CE;
inline constexpr std::uint16_t kGraphicsData = 0x3CF;
inline constexpr std::uint16_t kCrtcIndex = 0x3D4;
inline constexpr std::uint16_t kInputStatus1 = 0x3DA;

inline constexpr std::uint8_t kSeqReset = 0x00;
inline constexpr std::uint8_t kSeqMapMask = 0x02;
inline constexpr std::uint8_t kSeqMemoryMode = 0x04;
inline constexpr std::uint8_t kGcReadMapSelect = 0x04;
inline constexpr std::uint8_t kGcBitMask = 0x08;
inline constexpr std::uint8_t kCrtcStartHigh = 0x0C;
inline constexpr std::uint8_t kCrtcStartLow = 0x0D;
inline constexpr std::uint8_t kCrtcOffset = 0x13;
inline constexpr std::uint8_t kCrtcUnderline = 0x14;
inline constexpr std::uint8_t kCrtcModeControl = 0x17;
// Horizontal Pixel Panning with the palette-address-source bit that keeps the screen on.
inline constexpr std::uint8_t kAttrPanningOn = 0x33;

inline constexpr std::uint8_t kStatusBlanking = 0x01;
inline constexpr std::uint8_t kStatusRetrace = 0x08;

// Index and value in one 16-bit OUT.
inline void SetIndexed(std::uint16_t indexPort, std::uint8_t index, std::uint8_t value) {
  rt::OutPortW(indexPort, static_cast<std::uint16_t>(index | (value << 8)));
}
inline void SetMapMask(std::uint8_t mask) {
  SetIndexed(kSequencerIndex, kSeqMapMask, mask);
}
// Through the data port alone: the Sequencer index stays at Map Mask from the mode set on.
inline void SetMapMaskData(std::uint8_t mask) {
  rt::OutPort(kSequencerData, mask);
}

}  // namespace vga
