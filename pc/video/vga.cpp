#include "pc/video/vga.h"

#include <algorithm>
#include <string>

namespace pc {

using namespace vga_timing;

Vga::Vga(PortBus& ports, Scheduler& scheduler, Memory& memory, UnimplementedAccesses& unimplemented)
    : scheduler_(scheduler), bus_(ports), memory_(memory), unimplemented_(unimplemented) {
  PortHandlers handlers;
  handlers.read8 = [this](std::uint16_t port) { return readPort(port); };
  handlers.write8 = [this](std::uint16_t port, std::uint8_t v) { writePort(port, v); };
  ports_ = bus_.claim(0x3C0, 16, handlers);
  crtcPorts_ = bus_.claim(0x3D4, 7, std::move(handlers));  // 3D4h-3DAh
  // Map Mask and Bit Mask change around every few stores: each port straight to its register.
  bus_.setDirectWrite(
      0x3C4,
      [](void* vga, std::uint16_t, std::uint8_t v) { static_cast<Vga*>(vga)->seqIndex_ = v; },
      this);
  bus_.setDirectWrite(
      0x3C5,
      [](void* vga, std::uint16_t, std::uint8_t v) {
        auto* self = static_cast<Vga*>(vga);
        if (self->seqIndex_ == vga_reg::kSeqMapMask) [[likely]]
          return self->writeMapMask(v);
        self->writeSequencer(self->seqIndex_, v);
      },
      this);
  bus_.setDirectWrite(
      0x3CE, [](void* vga, std::uint16_t, std::uint8_t v) { static_cast<Vga*>(vga)->gcIndex_ = v; },
      this);
  bus_.setDirectWrite(
      0x3CF,
      [](void* vga, std::uint16_t, std::uint8_t v) {
        auto* self = static_cast<Vga*>(vga);
        self->writeGraphics(self->gcIndex_, v);
      },
      this);
  // The status a program polls while it waits for the retrace.
  bus_.setDirectRead(
      0x3DA, [](void* vga, std::uint16_t) { return static_cast<Vga*>(vga)->readInputStatus1(); },
      this);
  powerOnRegisters();
}

void Vga::reset() {
  catchUp();
  planes_.reset();
  powerOnRegisters();
  latchedStart_ = 0;
  ++registerChanges_;
}

void Vga::powerOnRegisters() {
  seq_ = {};
  gc_ = {};
  crtc_ = {};
  attr_ = {};
  seqIndex_ = gcIndex_ = crtcIndex_ = 0;
  attrIndex_ = 0x20;
  attrData_ = false;
  misc_ = 0x63;
  dac_ = {};
  dacRgb_ = {};
  dacWords_ = {};
  pelMask_ = 0xFF;
  dacWriteIndex_ = dacReadIndex_ = 0;
  dacWriteComponent_ = dacReadComponent_ = 0;
  dacPending_ = {};
  dacReading_ = false;
  seq_[vga_reg::kSeqReset] = 0x03;
  seq_[vga_reg::kSeqMapMask] = 0x0F;
  gc_[vga_reg::kGcColourDontCare] = 0x0F;
  gc_[vga_reg::kGcBitMask] = 0xFF;
  attr_[vga_reg::kAttrPlaneEnable] = 0x0F;
  updateMemoryLogic();
}

Vga::~Vga() {
  frameEvent_.release();
}

Nanos Vga::now() const {
  return scheduler_.now();
}

void Vga::writeAfterScan(std::uint16_t offset, std::uint8_t value) {
  catchUp();
  planes_.write(offset, value);
}

// Words of two different bytes: each byte on its own.
void Vga::fillPairs(std::uint16_t offset, std::uint32_t count, std::uint16_t value) {
  auto low = static_cast<std::uint8_t>(value);
  auto high = static_cast<std::uint8_t>(value >> 8);
  for (; count > 0; --count, offset = static_cast<std::uint16_t>(offset + 2)) {
    planes_.write(offset, low);
    planes_.write(static_cast<std::uint16_t>(offset + 1), high);
  }
}

// --- Ports -----------------------------------------------------------------------------------

std::uint8_t Vga::readPort(std::uint16_t port) {
  switch (port) {
    case 0x3C0:
      return attrIndex_;
    case 0x3C1:
      if ((attrIndex_ & 0x1F) >= attr_.size()) {
        unknownIndex("attribute", attrIndex_ & 0x1F, false);
        return 0xFF;
      }
      return attr_[attrIndex_ & 0x1F];
    case 0x3C2:  // Input Status 0: no switch sense, no interrupt
      return 0x00;
    case 0x3C4:
      return seqIndex_;
    case 0x3C5:
      if (seqIndex_ < seq_.size()) return seq_[seqIndex_];
      unknownIndex("sequencer", seqIndex_, false);
      return 0xFF;
    case 0x3C6:
      return pelMask_;
    case 0x3C7:  // DAC state: 3 after a read index was written, 0 after a write index
      return dacReading_ ? 0x03 : 0x00;
    case 0x3C8:
      return dacWriteIndex_;
    case 0x3C9: {
      std::uint8_t v = dac_[dacReadIndex_ * 3u + dacReadComponent_];
      if (++dacReadComponent_ == 3) {
        dacReadComponent_ = 0;
        ++dacReadIndex_;
      }
      return v;
    }
    case 0x3CC:
      return misc_;
    case 0x3CE:
      return gcIndex_;
    case 0x3CF:
      if (gcIndex_ < gc_.size()) return gc_[gcIndex_];
      unknownIndex("graphics controller", gcIndex_, false);
      return 0xFF;
    case 0x3D4:
      return crtcIndex_;
    case 0x3D5:
      if (crtcIndex_ < crtc_.size()) return crtc_[crtcIndex_];
      unknownIndex("CRTC", crtcIndex_, false);
      return 0xFF;
    case 0x3DA:
      return readInputStatus1();
    default:
      return 0xFF;
  }
}

std::uint8_t Vga::readInputStatus1() {
  attrData_ = false;
  const StatusTracker::Span& span = status_.at(now());
  bus_.setStableUntil(span.until);
  return span.status;
}

void Vga::writePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case 0x3C0:
      if (attrData_) {
        writeAttribute(attrIndex_ & 0x1F, value);
        attrData_ = false;
      } else {
        writeAttributeIndex(value);
        attrData_ = true;
      }
      break;
    case 0x3C2:
      writeMiscOutput(value);
      break;
    case 0x3C4:
      seqIndex_ = value;
      break;
    case 0x3C5:
      writeSequencer(seqIndex_, value);
      break;
    case 0x3C6:
      setPelMask(value);
      break;
    case 0x3C7:
      dacReadIndex_ = value;
      dacReadComponent_ = 0;
      dacReading_ = true;
      break;
    case 0x3C8:
      dacWriteIndex_ = value;
      dacWriteComponent_ = 0;
      dacReading_ = false;
      break;
    case 0x3C9:
      dacPending_[dacWriteComponent_] = value & 0x3F;
      if (++dacWriteComponent_ == 3) {
        dacWriteComponent_ = 0;
        setDacEntry(dacWriteIndex_, dacPending_[0], dacPending_[1], dacPending_[2]);
        ++dacWriteIndex_;
      }
      break;
    case 0x3CE:
      gcIndex_ = value;
      break;
    case 0x3CF:
      writeGraphics(gcIndex_, value);
      break;
    case 0x3D4:
      crtcIndex_ = value;
      break;
    case 0x3D5:
      writeCrtc(crtcIndex_, value);
      break;
    default:
      break;
  }
}

// --- Registers ---------------------------------------------------------------------------

void Vga::unknownIndex(const char* file, std::uint8_t index, bool write) {
  unimplemented_.record(
      UnimplementedKind::kVgaRegister,
      std::string(file) + " " + UnimplementedAccesses::Hex(index) + (write ? " write" : " read"));
}

// Not inlined into the data port's path, which takes Map Mask writes itself.
[[gnu::noinline]] void Vga::writeSequencer(std::uint8_t index, std::uint8_t value) {
  if (index == vga_reg::kSeqMapMask) return writeMapMask(value);
  if (index >= seq_.size()) return unknownIndex("sequencer", index, true);
  beforeChange();
  seq_[index] = value;
  if (index == vga_reg::kSeqMemoryMode) planes_.setChain4((value & 0x08) != 0);
}

void Vga::writeGraphics(std::uint8_t index, std::uint8_t value) {
  if (index >= gc_.size()) return unknownIndex("graphics controller", index, true);
  beforeChange();
  gc_[index] = value;
  if (index == vga_reg::kGcBitMask) {
    planes_.setBitMask(value);
  } else if (index == vga_reg::kGcReadMapSelect) {
    planes_.setReadMap(value);
  } else {
    updateMemoryLogic();
  }
}

void Vga::writeCrtc(std::uint8_t index, std::uint8_t value) {
  if (index >= crtc_.size()) return unknownIndex("CRTC", index, true);
  beforeChange();
  crtc_[index] = value;
}

void Vga::writeAttribute(std::uint8_t index, std::uint8_t value) {
  if (index >= attr_.size()) return unknownIndex("attribute", index, true);
  beforeChange();
  attr_[index] = value;
}

void Vga::writeAttributeIndex(std::uint8_t value) {
  beforeChange();
  attrIndex_ = value & 0x3F;
  attrData_ = false;
}

void Vga::setDacEntry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  beforeChange();
  std::size_t at = index * 3u;
  dac_[at] = r & 0x3F;
  dac_[at + 1] = g & 0x3F;
  dac_[at + 2] = b & 0x3F;
  for (std::size_t k = 0; k < 3; ++k) dacRgb_[at + k] = Widen6(dac_[at + k]);
  dacWords_[index] = std::uint32_t{dacRgb_[at]} | std::uint32_t{dacRgb_[at + 1]} << 8 |
                     std::uint32_t{dacRgb_[at + 2]} << 16;
}

void Vga::loadDac(const DacTable& table) {
  for (int i = 0; i < 256; ++i) {
    setDacEntry(static_cast<std::uint8_t>(i), table[i * 3u], table[i * 3u + 1], table[i * 3u + 2]);
  }
}

void Vga::setPelMask(std::uint8_t mask) {
  beforeChange();
  pelMask_ = mask;
}

void Vga::beforeChange() {
  // Most register writes come between two lines and before the next retrace: nothing to do.
  if (now() >= std::min(nextScan_, nextRetrace_)) catchUp();
  ++registerChanges_;
}

void Vga::updateMemoryLogic() {
  planes_.setMapMask(seq_[vga_reg::kSeqMapMask]);
  planes_.setChain4((seq_[vga_reg::kSeqMemoryMode] & 0x08) != 0);
  planes_.setBitMask(gc_[vga_reg::kGcBitMask]);
  planes_.setReadMap(gc_[vga_reg::kGcReadMapSelect]);
  planes_.setWriteLogic(gc_[vga_reg::kGcSetReset], gc_[vga_reg::kGcEnableSetReset],
                        gc_[vga_reg::kGcDataRotate], gc_[vga_reg::kGcMode],
                        gc_[vga_reg::kGcColourCompare], gc_[vga_reg::kGcColourDontCare]);
}

// --- Start address latch ------------------------------------------------------------------

void Vga::syncLatch(Nanos t) {
  if (t >= nextRetrace_) {
    latchedStart_ = startAddressRegister();
    nextRetrace_ = NextRetraceStart(t);
  }
}

std::uint16_t Vga::displayedStartAddress() {
  catchUp();
  return latchedStart_;
}

// --- Scan-out ------------------------------------------------------------------------------

void Vga::setFrameSink(std::function<void(const Frame&)> sink) {
  catchUp();
  sink_ = std::move(sink);
  changesAtFrameStart_ = kNoFrameYet;
  frameEvent_.release();
  if (!sink_) {
    nextScan_ = kNever;
    return;
  }
  // Pictures start with the next whole frame (this one, if the beam has not begun it yet).
  Beam beam = BeamAt(now());
  scanFrame_ = now() <= TimeOfLine(beam.frame, 0) ? beam.frame : beam.frame + 1;
  scanLine_ = 0;
  nextScan_ = TimeOfLine(scanFrame_, 0);
  scheduleFrameEnd();
}

void Vga::scheduleFrameEnd() {
  frameEvent_ = scheduler_.scheduleUnseen(TimeOfLine(scanFrame_, kDisplayLines), [this](Nanos) {
    catchUp();
    if (sink_) scheduleFrameEnd();
  });
}

void Vga::catchUp() {
  Nanos t = now();
  while (nextScan_ <= t) {
    Nanos at = nextScan_;
    if (scanLine_ == 0) beginFrame(at);
    scanLine(scanLine_);
    if (++scanLine_ == kDisplayLines) {
      finishFrame(TimeOfLine(scanFrame_, kDisplayLines));
      ++scanFrame_;
      scanLine_ = 0;
    }
    nextScan_ = TimeOfLine(scanFrame_, scanLine_);
  }
  syncLatch(t);
}

void Vga::beginFrame(Nanos at) {
  syncLatch(at);
  frame_.text = textMode();
  int width = frame_.text ? 640 : 320;
  int height = frame_.text ? 400 : 200;
  if (frame_.width != width || frame_.height != height) {
    frame_.resize(width, height);
    changesAtFrameStart_ = kNoFrameYet;
  }
  if (frame_.text) {
    // Text memory is ordinary memory: compare it with what the last frame showed.
    const std::uint8_t* screen = memory_.at(kTextBase);
    if (!std::equal(textSnapshot_.begin(), textSnapshot_.end(), screen)) {
      std::copy_n(screen, textSnapshot_.size(), textSnapshot_.begin());
      ++textChanges_;
    }
  }
  rowAddress_ = frame_.text ? latchedStart_ * 2u : latchedStart_;
  // Nothing changed since the last frame began: its lines are this frame's lines, until the
  // first change.
  reuseLines_ = changes() == changesAtFrameStart_ && latchedStart_ == startAtFrameStart_;
  changesAtFrameStart_ = changes();
  startAtFrameStart_ = latchedStart_;
}

void Vga::scanLine(int line) {
  bool unchanged = reuseLines_ && changes() == changesAtFrameStart_;
  if (frame_.text != textMode()) {
    // The mode changed mid-frame: the rest of this frame stays dark.
    if (!unchanged) blankLine(line);
    return;
  }
  if (frame_.text) {
    if (!unchanged) renderTextLine(line);
    if (line % 16 == 15) rowAddress_ = (rowAddress_ + 4u * crtc_[vga_reg::kCrtcOffset]) & 0x7FFF;
  } else if (line % 2 == 0) {
    if (!unchanged) renderGraphicsRow(line / 2);
  } else {
    rowAddress_ = (rowAddress_ + 2u * crtc_[vga_reg::kCrtcOffset]) & 0xFFFF;
  }
}

void Vga::finishFrame(Nanos at) {
  frame_.completedAt = at;
  if (sink_) sink_(frame_);
}

}  // namespace pc
