#include "pc/core/pic.h"

namespace pc {

namespace {
constexpr int kCascadeLine = 2;
}

Pic::Pic(PortBus& ports, Scheduler& scheduler) : scheduler_(scheduler) {
  reset();
  masterPorts_ = ports.claim(
      0x20, 2,
      PortHandlers{
          .read8 = [this](std::uint16_t p) { return master_.read(p == 0x21); },
          .write8 = [this](std::uint16_t p, std::uint8_t v) { write(master_, p == 0x21, v); }});
  slavePorts_ = ports.claim(
      0xA0, 2,
      PortHandlers{
          .read8 = [this](std::uint16_t p) { return slave_.read(p == 0xA1); },
          .write8 = [this](std::uint16_t p, std::uint8_t v) { write(slave_, p == 0xA1, v); }});
}

// A write can unmask a pending line or end the interrupt that held one back: the CPU looks at
// the next interrupt point (the machine does not look after every access).
void Pic::write(Chip& chip, bool dataPort, std::uint8_t value) {
  chip.write(dataPort, value);
  scheduler_.interruptPointSoon();
}

void Pic::reset() {
  master_ = Chip{.imr = kBiosMask};
  slave_ = Chip{.imr = kBiosSlaveMask};
}

void Pic::request(int line) {
  Chip& chip = line < 8 ? master_ : slave_;
  chip.irr = static_cast<std::uint8_t>(chip.irr | (1u << (line & 7)));
  scheduler_.interruptPointSoon();
}

int Pic::Chip::deliverable(std::uint8_t extraRequests) const {
  auto candidates = static_cast<std::uint8_t>((irr | extraRequests) & ~imr);
  if (candidates == 0) return -1;  // the usual case
  for (int line = 0; line < 8; ++line) {
    // A line in service blocks itself and every line of lower priority.
    if (isr & (1u << line)) return -1;
    if (candidates & (1u << line)) return line;
  }
  return -1;
}

int Pic::deliverable() const {
  int fromSlave = slave_.deliverable(0);
  auto cascade = static_cast<std::uint8_t>(fromSlave >= 0 ? 1u << kCascadeLine : 0u);
  int line = master_.deliverable(cascade);
  if (line == kCascadeLine && fromSlave >= 0) return 8 + fromSlave;
  return line;
}

void Pic::acknowledge(int line) {
  if (line >= 8) {
    int bit = line - 8;
    slave_.irr = static_cast<std::uint8_t>(slave_.irr & ~(1u << bit));
    slave_.isr = static_cast<std::uint8_t>(slave_.isr | (1u << bit));
    // The cascade line goes into service along with the slave's, so a slave interrupt needs an
    // end-of-interrupt on both chips.
    line = kCascadeLine;
  }
  master_.irr = static_cast<std::uint8_t>(master_.irr & ~(1u << line));
  master_.isr = static_cast<std::uint8_t>(master_.isr | (1u << line));
}

void Pic::endOfInterrupt() {
  master_.endOfInterrupt();
  scheduler_.interruptPointSoon();
}

void Pic::Chip::endOfInterrupt() {
  // Ends the lowest-numbered line in service, the one with the highest priority.
  for (int line = 0; line < 8; ++line) {
    if (isr & (1u << line)) {
      isr = static_cast<std::uint8_t>(isr & ~(1u << line));
      return;
    }
  }
}

std::uint8_t Pic::Chip::read(bool dataPort) const {
  if (dataPort) return imr;
  return readIsr ? isr : irr;
}

void Pic::Chip::write(bool dataPort, std::uint8_t value) {
  if (dataPort) {
    imr = value;
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3: choose what the command port reads back
    // Without bit 1 the earlier choice stands: 0Bh selects the in-service register, 0Ah the
    // requests.
    if (value & 0x02) readIsr = (value & 0x01) != 0;
    return;
  }
  if ((value & 0x18) == 0x00) {  // OCW2
    auto cmd = static_cast<std::uint8_t>(value & 0xE0);
    if (cmd == 0x20) {
      endOfInterrupt();
    } else if (cmd == 0x60) {
      isr = static_cast<std::uint8_t>(isr & ~(1u << (value & 7)));
    }
  }
  // Initialisation words (bit 4 set) are accepted and ignored: the BIOS set-up is kept.
}

}  // namespace pc
