#pragma once
// The VGA: sequencer, graphics controller, CRT controller, attribute controller, DAC and input
// status at ports 3C0h-3CFh and 3D4h/3D5h/3DAh; the four planes behind the A000h window; the
// beam, from which the status bits are computed; and the scan-out, which produces each line of
// the picture when the beam passes it (only while somebody wants pictures).
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "pc/core/device.h"
#include "pc/core/memory.h"
#include "pc/core/port_bus.h"
#include "pc/core/scheduler.h"
#include "pc/core/unimplemented_accesses.h"
#include "pc/core/video_memory.h"
#include "pc/video/frame.h"
#include "pc/video/vga_memory.h"
#include "pc/video/vga_palettes.h"
#include "pc/video/vga_timing.h"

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

class Vga final : public VideoMemory, public Device {
 public:
  static constexpr std::uint32_t kTextBase = 0xB8000;  // text screen in the first megabyte

  // The text screen is read from `memory`; the machine attaches the A000h window. An index
  // beyond the registers kept goes to `unimplemented`.
  Vga(PortBus& ports, Scheduler& scheduler, Memory& memory, UnimplementedAccesses& unimplemented);
  ~Vga() override;
  // Power-on: registers, DAC and planes as the adapter comes up (the video BIOS then sets a
  // mode). The beam runs on, and so do pictures for a frame sink.
  void reset() override;
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // --- The A000h window (the machine's hot path) ----------------------------------------
  // Inline, so that the machine's calls through a `Vga` (final) come straight here.
  std::uint8_t read(std::uint16_t offset) override { return planes_.read(offset); }
  // Writes first let the beam catch up, so a line already passed shows the old contents.
  void write(std::uint16_t offset, std::uint8_t value) override {
    if (scheduler_.now() >= nextScan_) [[unlikely]]
      return writeAfterScan(offset, value);
    planes_.write(offset, value);
  }
  void write16(std::uint16_t offset, std::uint16_t value) override {
    scanUpToNow();
    planes_.write(offset, static_cast<std::uint8_t>(value));
    planes_.write(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
  }
  // The machine hands over only runs that end before the next line is scanned out.
  void fill(std::uint16_t offset, std::uint32_t count, std::uint8_t value) override {
    scanUpToNow();
    planes_.fill(offset, count, value);
  }
  void fill16(std::uint16_t offset, std::uint32_t count, std::uint16_t value) override {
    scanUpToNow();
    auto low = static_cast<std::uint8_t>(value);
    if (low == value >> 8) [[likely]]
      return planes_.fill(offset, 2 * count, low);
    fillPairs(offset, count, value);
  }
  void move(std::uint16_t to, std::uint16_t from, std::uint32_t count) override {
    scanUpToNow();
    planes_.move(to, from, count);
  }
  // The scan-out reads the planes when the beam reaches the next line.
  Nanos batchUntil() const override { return nextScan_; }

  // --- Registers, as the ports reach them (the BIOS uses these too) ----------------------
  void writeSequencer(std::uint8_t index, std::uint8_t value);
  void writeGraphics(std::uint8_t index, std::uint8_t value);
  void writeCrtc(std::uint8_t index, std::uint8_t value);
  void writeAttribute(std::uint8_t index, std::uint8_t value);
  void writeMiscOutput(std::uint8_t value) { state_.misc = value; }
  // A write to 3C0h in its address state (bit 5 keeps the screen on).
  void writeAttributeIndex(std::uint8_t value);
  void setDacEntry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void loadDac(const DacTable& table);
  void setPelMask(std::uint8_t mask);

  std::uint8_t sequencer(std::uint8_t index) const { return state_.seq[index % state_.seq.size()]; }
  std::uint8_t graphics(std::uint8_t index) const { return state_.gc[index % state_.gc.size()]; }
  std::uint8_t crtc(std::uint8_t index) const { return state_.crtc[index % state_.crtc.size()]; }
  std::uint8_t attribute(std::uint8_t index) const {
    return state_.attr[index % state_.attr.size()];
  }
  std::array<std::uint8_t, 3> dacEntry(std::uint8_t index) const {
    return {state_.dac[index * 3u], state_.dac[index * 3u + 1], state_.dac[index * 3u + 2]};
  }

  std::uint16_t startAddressRegister() const {
    return static_cast<std::uint16_t>(state_.crtc[vga_reg::kCrtcStartHigh] << 8 |
                                      state_.crtc[vga_reg::kCrtcStartLow]);
  }
  // The start address the beam uses in the current frame: the register as it was at the start
  // of the last vertical retrace.
  std::uint16_t displayedStartAddress();
  // Pixels the picture is shifted left by (256-colour modes).
  int panningPixels() const { return (state_.attr[vga_reg::kAttrPanning] & 7) >> 1; }
  bool textMode() const { return (state_.gc[vga_reg::kGcMisc] & 1) == 0; }
  bool screenEnabled() const { return (state_.attrIndex & 0x20) != 0; }

  VgaMemory& planes() { return planes_; }
  const VgaMemory& planes() const { return planes_; }

  // --- Pictures ----------------------------------------------------------------------------
  // With a sink, every line is scanned out when the beam passes it and each finished frame is
  // handed over; without one, nothing is rendered at all.
  void setFrameSink(std::function<void(const Frame&)> sink);
  bool picturesWanted() const { return static_cast<bool>(sink_); }
  // Scans out every line the beam has passed by now; also takes over the start address at
  // each retrace start passed.
  void catchUp();
  // Before the CPU touches the planes: the lines the beam has passed are taken first.
  void scanUpToNow() {
    if (scheduler_.now() >= nextScan_) [[unlikely]]
      catchUp();
  }

 private:
  Nanos now() const;
  std::uint8_t readPort(std::uint16_t port);
  std::uint8_t readInputStatus1();  // 3DAh
  void writePort(std::uint16_t port, std::uint8_t value);
  // Reads or writes of an index beyond a register file's end.
  void unknownIndex(const char* file, std::uint8_t index, bool write);
  void syncLatch(Nanos t);
  // Map Mask changes around every few stores and shapes only the CPU's writes, not the
  // picture: the beam need not catch up first.
  void writeMapMask(std::uint8_t value) {
    state_.seq[vga_reg::kSeqMapMask] = value;
    planes_.setMapMask(value);
  }
  void fillPairs(std::uint16_t offset, std::uint32_t count, std::uint16_t value);
  // A write once the beam has caught up: out of line, so that the usual write calls nothing.
  void writeAfterScan(std::uint16_t offset, std::uint8_t value);
  void updateMemoryLogic();
  void scheduleFrameEnd();
  void beginFrame(Nanos at);
  void scanLine(int line);
  void blankLine(int line);
  void beforeChange();  // lets the beam catch up and notes that the picture may change
  std::uint64_t changes() const { return planes_.changes() + registerChanges_ + textChanges_; }
  void finishFrame(Nanos at);
  void renderGraphicsRow(int row);
  void renderTextLine(int line);

  Scheduler& scheduler_;
  PortBus& bus_;
  Memory& memory_;
  UnimplementedAccesses& unimplemented_;
  PortHandle ports_;
  PortHandle crtcPorts_;
  VgaMemory planes_;

  // Everything a reset puts back: the registers, the DAC and the start address latch, with
  // their power-on values.
  struct State {
    std::array<std::uint8_t, 8> seq = vga_reg::PowerOn<8>(
        {{vga_reg::kSeqReset, 0x03}, {vga_reg::kSeqMapMask, 0x0F}});  // running, all planes
    std::array<std::uint8_t, 9> gc =
        vga_reg::PowerOn<9>({{vga_reg::kGcColourDontCare, 0x0F}, {vga_reg::kGcBitMask, 0xFF}});
    std::array<std::uint8_t, 0x19> crtc{};
    std::array<std::uint8_t, 0x15> attr =
        vga_reg::PowerOn<0x15>({{vga_reg::kAttrPlaneEnable, 0x0F}});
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

    // The start address latch.
    std::uint16_t latchedStart = 0;
  };
  State state_;

  // The start address latch's next take-over.
  Nanos nextRetrace_ = vga_timing::TimeOfLine(0, vga_timing::kRetraceStartLine);
  vga_timing::StatusTracker status_;

  // Scan-out.
  std::function<void(const Frame&)> sink_;
  Nanos nextScan_ = kNever;  // start time of the next line to produce; kNever: no pictures
  std::int64_t scanFrame_ = 0;
  int scanLine_ = 0;
  std::uint32_t rowAddress_ = 0;
  Frame frame_;
  // Change counting, so that a frame equal to the last one costs no pixel work.
  static constexpr std::uint64_t kNoFrameYet = ~std::uint64_t{0};
  std::uint64_t registerChanges_ = 0;
  std::uint64_t textChanges_ = 0;
  std::uint64_t changesAtFrameStart_ = kNoFrameYet;
  std::uint16_t startAtFrameStart_ = 0;
  bool reuseLines_ = false;
  std::array<std::uint8_t, 0x8000> textSnapshot_{};
  Registration frameEvent_;
};

}  // namespace pc
