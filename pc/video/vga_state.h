#pragma once
// The VGA's registers, DAC and start address latch as one record: what a reset puts back (the
// record's own values are the power-on ones), and what the scan-out reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "pc/video/vga_palettes.h"

namespace pc {

namespace vga_reg {
// Sequencer
inline constexpr std::uint8_t kSeqReset = 0x00;
inline constexpr std::uint8_t kSeqMapMask = 0x02;
inline constexpr std::uint8_t kSeqMemoryMode = 0x04;
// Graphics controller
inline constexpr std::uint8_t kGcSetReset = 0x00;
inline constexpr std::uint8_t kGcEnableSetReset = 0x01;
inline constexpr std::uint8_t kGcColourCompare = 0x02;
inline constexpr std::uint8_t kGcDataRotate = 0x03;
inline constexpr std::uint8_t kGcReadMapSelect = 0x04;
inline constexpr std::uint8_t kGcMode = 0x05;
inline constexpr std::uint8_t kGcMisc = 0x06;
inline constexpr std::uint8_t kGcColourDontCare = 0x07;
inline constexpr std::uint8_t kGcBitMask = 0x08;
// CRT controller
inline constexpr std::uint8_t kCrtcStartHigh = 0x0C;
inline constexpr std::uint8_t kCrtcStartLow = 0x0D;
inline constexpr std::uint8_t kCrtcCursorHigh = 0x0E;
inline constexpr std::uint8_t kCrtcCursorLow = 0x0F;
inline constexpr std::uint8_t kCrtcOffset = 0x13;
inline constexpr std::uint8_t kCrtcUnderline = 0x14;
inline constexpr std::uint8_t kCrtcModeControl = 0x17;
// Attribute controller
inline constexpr std::uint8_t kAttrModeControl = 0x10;
inline constexpr std::uint8_t kAttrOverscan = 0x11;
inline constexpr std::uint8_t kAttrPlaneEnable = 0x12;
inline constexpr std::uint8_t kAttrPanning = 0x13;
inline constexpr std::uint8_t kAttrColourSelect = 0x14;

// A register file of N registers at their power-on values: zero but for the (index, value)
// pairs given.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> PowerOn(
    std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> values) {
  std::array<std::uint8_t, N> file{};
  for (auto [index, value] : values) file[index] = value;
  return file;
}
}  // namespace vga_reg

struct VgaState {
  std::array<std::uint8_t, 8> seq = vga_reg::PowerOn<8>(
      {{vga_reg::kSeqReset, 0x03}, {vga_reg::kSeqMapMask, 0x0F}});  // running, all planes
  std::array<std::uint8_t, 9> gc =
      vga_reg::PowerOn<9>({{vga_reg::kGcColourDontCare, 0x0F}, {vga_reg::kGcBitMask, 0xFF}});
  std::array<std::uint8_t, 0x19> crtc{};
  std::array<std::uint8_t, 0x15> attr = vga_reg::PowerOn<0x15>({{vga_reg::kAttrPlaneEnable, 0x0F}});
  std::uint8_t seqIndex = 0;
  std::uint8_t gcIndex = 0;
  std::uint8_t crtcIndex = 0;
  std::uint8_t attrIndex = 0x20;
  bool attrData = false;  // flip-flop: the next write to 3C0h is data
  std::uint8_t misc = 0x63;

  DacTable dac{};
  std::array<std::uint8_t, 256 * 3> dacRgb{};  // dac widened to 8 bits
  // The same, one word an entry with red in the low byte: four pixels go out in two stores.
  std::array<std::uint32_t, 256> dacWords{};
  std::uint8_t pelMask = 0xFF;
  std::uint8_t dacWriteIndex = 0;
  std::uint8_t dacReadIndex = 0;
  std::uint8_t dacWriteComponent = 0;
  std::uint8_t dacReadComponent = 0;
  std::array<std::uint8_t, 3> dacPending{};
  bool dacReading = false;

  // The start address latch: the register as it was at the start of the last vertical retrace.
  std::uint16_t latchedStart = 0;

  std::uint16_t startAddressRegister() const {
    return static_cast<std::uint16_t>(crtc[vga_reg::kCrtcStartHigh] << 8 |
                                      crtc[vga_reg::kCrtcStartLow]);
  }
  // Pixels the picture is shifted left by (256-colour modes).
  int panningPixels() const { return (attr[vga_reg::kAttrPanning] & 7) >> 1; }
  bool textMode() const { return (gc[vga_reg::kGcMisc] & 1) == 0; }
  bool screenEnabled() const { return (attrIndex & 0x20) != 0; }
};

}  // namespace pc
