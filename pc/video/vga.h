#pragma once
// The VGA: sequencer, graphics controller, CRT controller, attribute controller, DAC and input
// status at ports 3C0h-3CFh and 3D4h/3D5h/3DAh (their values in one record, `vga_state.h`);
// the four planes behind the A000h window (`vga_memory.h`); the beam, from which the status bits
// are computed; and the scan-out (`vga_scanout.h`), which produces each line of the picture
// when the beam passes it (only while somebody wants pictures).
#include <array>
#include <cstdint>
#include <functional>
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
#include "pc/video/vga_scanout.h"
#include "pc/video/vga_state.h"
#include "pc/video/vga_timing.h"

namespace pc {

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
    if (scheduler_.now() >= scanout_.nextScan()) [[unlikely]]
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
  Nanos batchUntil() const override { return scanout_.nextScan(); }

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

  // DAC entries completed through port 3C9h since power-on.
  std::uint64_t dacEntriesWritten() const { return dacEntriesWritten_; }
  // The registers' record as the program left it.
  const VgaState& state() const { return state_; }

  std::uint16_t startAddressRegister() const { return state_.startAddressRegister(); }
  // The start address the beam uses in the current frame: the register as it was at the start
  // of the last vertical retrace.
  std::uint16_t displayedStartAddress() { return scanout_.displayedStartAddress(); }
  // Pixels the picture is shifted left by (256-colour modes).
  int panningPixels() const { return state_.panningPixels(); }
  bool textMode() const { return state_.textMode(); }
  bool screenEnabled() const { return state_.screenEnabled(); }

  VgaMemory& planes() { return planes_; }
  const VgaMemory& planes() const { return planes_; }

  // --- Pictures ----------------------------------------------------------------------------
  // With a sink, every line is scanned out when the beam passes it and each finished frame is
  // handed over; without one, nothing is rendered at all.
  void setFrameSink(std::function<void(const Frame&)> sink) {
    scanout_.setFrameSink(std::move(sink));
  }
  bool picturesWanted() const { return scanout_.picturesWanted(); }
  // The frames of the 256-colour modes carry each pixel's colour index too (frame.h).
  void setFrameIndices(bool on) { scanout_.setIndicesWanted(on); }
  // Scans out every line the beam has passed by now; also takes over the start address at
  // each retrace start passed.
  void catchUp() { scanout_.catchUp(); }
  // Before the CPU touches the planes: the lines the beam has passed are taken first.
  void scanUpToNow() {
    if (scheduler_.now() >= scanout_.nextScan()) [[unlikely]]
      catchUp();
  }

 private:
  Nanos now() const;
  std::uint8_t readPort(std::uint16_t port);
  std::uint8_t readInputStatus1();  // 3DAh
  void writePort(std::uint16_t port, std::uint8_t value);
  // Reads or writes of an index beyond a register file's end.
  void unknownIndex(const char* file, std::uint8_t index, bool write);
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
  // Lets the beam catch up and notes that the picture may change.
  void beforeChange() { scanout_.beforeRegisterChange(); }

  Scheduler& scheduler_;
  PortBus& bus_;
  Memory& memory_;
  UnimplementedAccesses& unimplemented_;
  PortHandle ports_;
  PortHandle crtcPorts_;
  VgaMemory planes_;

  VgaState state_;
  std::uint64_t dacEntriesWritten_ = 0;

  vga_timing::StatusTracker status_;
  VgaScanout scanout_{scheduler_, planes_, memory_.at(kTextBase), state_};
};

}  // namespace pc
