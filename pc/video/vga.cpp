/*
 * Keeps the adapter's registers in one record, `state_`, and passes on to `planes_` those that
 * shape how the CPU reads and writes video memory. Port accesses arrive through `readPort` and
 * `writePort` or through direct handlers for the busiest ports, and both ways end in the same
 * register writers. A writer whose register can alter the picture calls `beforeChange` before it
 * stores, so lines the beam has already passed are scanned out with the old values. Map Mask
 * writes skip that step.
 */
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
  // The handlers are copied here because the second claim still needs them; only that one may move
  // them away.
  ports_ = bus_.claim(0x3C0, 16, handlers);
  crtcPorts_ = bus_.claim(0x3D4, 7, std::move(handlers));  // 3D4h-3DAh
  // Map Mask and Bit Mask change around every few stores: each port straight to its register.
  bus_.setDirectWrite(
      0x3C4,
      [](void* vga, std::uint16_t, std::uint8_t v) { static_cast<Vga*>(vga)->state_.seqIndex = v; },
      this);
  bus_.setDirectWrite(
      0x3C5,
      [](void* vga, std::uint16_t, std::uint8_t v) {
        auto* self = static_cast<Vga*>(vga);
        // The Map Mask case ends here through the inline writer; other indexes take the
        // out-of-line call. `writePort` handles the same ports, so a change to one path belongs in
        // the other too.
        if (self->state_.seqIndex == vga_reg::kSeqMapMask) [[likely]]
          return self->writeMapMask(v);
        self->writeSequencer(self->state_.seqIndex, v);
      },
      this);
  bus_.setDirectWrite(
      0x3CE,
      [](void* vga, std::uint16_t, std::uint8_t v) { static_cast<Vga*>(vga)->state_.gcIndex = v; },
      this);
  bus_.setDirectWrite(
      0x3CF,
      [](void* vga, std::uint16_t, std::uint8_t v) {
        auto* self = static_cast<Vga*>(vga);
        self->writeGraphics(self->state_.gcIndex, v);
      },
      this);
  // The status a program polls while it waits for the retrace.
  bus_.setDirectRead(
      0x3DA, [](void* vga, std::uint16_t) { return static_cast<Vga*>(vga)->readInputStatus1(); },
      this);
  // `planes_` holds its own settings and must be given the initial values of `state_` before the
  // first memory access.
  updateMemoryLogic();
}

void Vga::reset() {
  // Must come first: lines already passed still need the old planes and registers. The beam's
  // timing in `status_` is left alone.
  catchUp();
  planes_.reset();
  state_ = VgaState{};
  dacEntriesWritten_ = 0;
  // Reads `state_`, so it has to follow the assignment above.
  updateMemoryLogic();
  scanout_.noteRegisterChange();
}

Vga::~Vga() = default;

Nanos Vga::now() const {
  return scheduler_.now();
}

// Slow path of `write`, taken when a line has fallen due: that line is scanned out before the byte
// changes.
void Vga::writeAfterScan(std::uint16_t offset, std::uint8_t value) {
  catchUp();
  planes_.write(offset, value);
}

// Words of two different bytes: each byte on its own.
void Vga::fillPairs(std::uint16_t offset, std::uint32_t count, std::uint16_t value) {
  auto low = static_cast<std::uint8_t>(value);
  auto high = static_cast<std::uint8_t>(value >> 8);
  // `count` is in words, and offsets wrap at 64 KB: 1234h stored at FFFFh puts 34h at FFFFh and
  // 12h at 0000h. The caller has already let the beam catch up.
  for (; count > 0; --count, offset = static_cast<std::uint16_t>(offset + 2)) {
    planes_.write(offset, low);
    planes_.write(static_cast<std::uint16_t>(offset + 1), high);
  }
}

// --- Ports -----------------------------------------------------------------------------------

std::uint8_t Vga::readPort(std::uint16_t port) {
  switch (port) {
    case 0x3C0:
      return state_.attrIndex;
    case 0x3C1:
      // Bit 5 of the index is the screen enable, so only the low five bits select a register. They
      // reach 31, hence the check against the size.
      if ((state_.attrIndex & 0x1F) >= state_.attr.size()) {
        unknownIndex("attribute", state_.attrIndex & 0x1F, false);
        return 0xFF;
      }
      return state_.attr[state_.attrIndex & 0x1F];
    case 0x3C2:  // Input Status 0: no switch sense, no interrupt
      return 0x00;
    case 0x3C4:
      return state_.seqIndex;
    case 0x3C5:
      if (state_.seqIndex < state_.seq.size()) return state_.seq[state_.seqIndex];
      unknownIndex("sequencer", state_.seqIndex, false);
      return 0xFF;
    case 0x3C6:
      return state_.pelMask;
    case 0x3C7:  // DAC state: 3 after a read index was written, 0 after a write index
      return state_.dacReading ? 0x03 : 0x00;
    case 0x3C8:
      return state_.dacWriteIndex;
    case 0x3C9: {
      // Entries are triples: index 2 with component 1 reads `dac[7]`. After the third component
      // the index moves on, so a program can read a run of entries without setting it again.
      std::uint8_t v = state_.dac[state_.dacReadIndex * 3u + state_.dacReadComponent];
      if (++state_.dacReadComponent == 3) {
        state_.dacReadComponent = 0;
        ++state_.dacReadIndex;
      }
      return v;
    }
    case 0x3CC:
      return state_.misc;
    case 0x3CE:
      return state_.gcIndex;
    case 0x3CF:
      if (state_.gcIndex < state_.gc.size()) return state_.gc[state_.gcIndex];
      unknownIndex("graphics controller", state_.gcIndex, false);
      return 0xFF;
    case 0x3D4:
      return state_.crtcIndex;
    case 0x3D5:
      if (state_.crtcIndex < state_.crtc.size()) return state_.crtc[state_.crtcIndex];
      unknownIndex("CRTC", state_.crtcIndex, false);
      return 0xFF;
    case 0x3DA:
      return readInputStatus1();
    default:
      return 0xFF;
  }
}

std::uint8_t Vga::readInputStatus1() {
  // Reading the status puts 3C0h back into its address state: the next write there is taken as an
  // index, whatever came before.
  state_.attrData = false;
  const StatusTracker::Span& span = status_.at(now());
  // The bus is told how long this status holds, up to the end of the span found for the current
  // time.
  bus_.setStableUntil(span.until);
  return span.status;
}

void Vga::writePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case 0x3C0:
      // 3C0h takes index and data in turn, and `attrData` says which is next.
      if (state_.attrData) {
        writeAttribute(state_.attrIndex & 0x1F, value);
        state_.attrData = false;
      } else {
        writeAttributeIndex(value);
        // Has to follow `writeAttributeIndex`, which clears the flag itself.
        state_.attrData = true;
      }
      break;
    case 0x3C2:
      writeMiscOutput(value);
      break;
    case 0x3C4:
      state_.seqIndex = value;
      break;
    case 0x3C5:
      writeSequencer(state_.seqIndex, value);
      break;
    case 0x3C6:
      setPelMask(value);
      break;
    case 0x3C7:
      state_.dacReadIndex = value;
      state_.dacReadComponent = 0;
      state_.dacReading = true;
      break;
    case 0x3C8:
      state_.dacWriteIndex = value;
      state_.dacWriteComponent = 0;
      state_.dacReading = false;
      break;
    case 0x3C9:
      // Components wait in `dacPending`, and the entry changes only with the third. After index 5,
      // writing 3Fh, 0, 0 sets entry 5 and moves the index to 6; a new index written before the
      // third byte drops the unfinished triple.
      state_.dacPending[state_.dacWriteComponent] = value & 0x3F;
      if (++state_.dacWriteComponent == 3) {
        state_.dacWriteComponent = 0;
        setDacEntry(state_.dacWriteIndex, state_.dacPending[0], state_.dacPending[1],
                    state_.dacPending[2]);
        ++state_.dacWriteIndex;
        ++dacEntriesWritten_;
      }
      break;
    case 0x3CE:
      state_.gcIndex = value;
      break;
    case 0x3CF:
      writeGraphics(state_.gcIndex, value);
      break;
    case 0x3D4:
      state_.crtcIndex = value;
      break;
    case 0x3D5:
      writeCrtc(state_.crtcIndex, value);
      break;
    default:
      break;
  }
}

// --- Registers ---------------------------------------------------------------------------

void Vga::unknownIndex(const char* file, std::uint8_t index, bool write) {
  // Only records the access: callers then drop the write or return FFh.
  unimplemented_.record(
      UnimplementedKind::kVgaRegister,
      std::string(file) + " " + UnimplementedAccesses::Hex(index) + (write ? " write" : " read"));
}

// Not inlined into the data port's path, which takes Map Mask writes itself.
[[gnu::noinline]] void Vga::writeSequencer(std::uint8_t index, std::uint8_t value) {
  // Tested before `beforeChange`, so a Map Mask write by this route does not make the beam catch
  // up either.
  if (index == vga_reg::kSeqMapMask) return writeMapMask(value);
  if (index >= state_.seq.size()) return unknownIndex("sequencer", index, true);
  beforeChange();
  state_.seq[index] = value;
  // Bit 3 is the chain-4 switch, the one bit of this register that `planes_` is given.
  if (index == vga_reg::kSeqMemoryMode) planes_.setChain4((value & 0x08) != 0);
}

void Vga::writeGraphics(std::uint8_t index, std::uint8_t value) {
  if (index >= state_.gc.size()) return unknownIndex("graphics controller", index, true);
  beforeChange();
  state_.gc[index] = value;
  if (index == vga_reg::kGcBitMask) {
    planes_.setBitMask(value);
  } else if (index == vga_reg::kGcReadMapSelect) {
    planes_.setReadMap(value);
  } else {
    // The other registers feed the write logic, which is set as a whole from `state_`; the new
    // value must therefore be stored by now.
    updateMemoryLogic();
  }
}

void Vga::writeCrtc(std::uint8_t index, std::uint8_t value) {
  if (index >= state_.crtc.size()) return unknownIndex("CRTC", index, true);
  // Lines passed so far keep the old value. A new start address shows only from the next vertical
  // retrace, when the scan-out takes it over.
  beforeChange();
  state_.crtc[index] = value;
}

void Vga::writeAttribute(std::uint8_t index, std::uint8_t value) {
  if (index >= state_.attr.size()) return unknownIndex("attribute", index, true);
  beforeChange();
  state_.attr[index] = value;
}

void Vga::writeAttributeIndex(std::uint8_t value) {
  // Needed even for an index write, as bit 5 turns the screen on or off.
  beforeChange();
  state_.attrIndex = value & 0x3F;
  state_.attrData = false;
}

void Vga::setDacEntry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  beforeChange();
  std::size_t at = index * 3u;
  state_.dac[at] = r & 0x3F;
  state_.dac[at + 1] = g & 0x3F;
  state_.dac[at + 2] = b & 0x3F;
  // Each entry is kept in three forms that must agree: 6-bit values for port reads, widened bytes,
  // and one word with red lowest. Widened bytes 10h, 20h, 30h pack to 302010h.
  for (std::size_t k = 0; k < 3; ++k) state_.dacRgb[at + k] = Widen6(state_.dac[at + k]);
  state_.dacWords[index] = std::uint32_t{state_.dacRgb[at]} |
                           std::uint32_t{state_.dacRgb[at + 1]} << 8 |
                           std::uint32_t{state_.dacRgb[at + 2]} << 16;
}

void Vga::loadDac(const DacTable& table) {
  for (int i = 0; i < 256; ++i) {
    // Going through `setDacEntry` keeps all forms in step. These entries do not count in
    // `dacEntriesWritten_`, which only port 3C9h advances.
    setDacEntry(static_cast<std::uint8_t>(i), table[i * 3u], table[i * 3u + 1], table[i * 3u + 2]);
  }
}

void Vga::setPelMask(std::uint8_t mask) {
  // The mask applies when a pixel's colour is looked up, so the DAC entries stay as they are while
  // the picture may change.
  beforeChange();
  state_.pelMask = mask;
}

// Copies the registers that govern CPU access from `state_` to `planes_`. It does not let the beam
// catch up; callers that change a running picture do so beforehand.
void Vga::updateMemoryLogic() {
  planes_.setMapMask(state_.seq[vga_reg::kSeqMapMask]);
  planes_.setChain4((state_.seq[vga_reg::kSeqMemoryMode] & 0x08) != 0);
  planes_.setBitMask(state_.gc[vga_reg::kGcBitMask]);
  planes_.setReadMap(state_.gc[vga_reg::kGcReadMapSelect]);
  planes_.setWriteLogic(state_.gc[vga_reg::kGcSetReset], state_.gc[vga_reg::kGcEnableSetReset],
                        state_.gc[vga_reg::kGcDataRotate], state_.gc[vga_reg::kGcMode],
                        state_.gc[vga_reg::kGcColourCompare],
                        state_.gc[vga_reg::kGcColourDontCare]);
}

}  // namespace pc
