#include "pc/pic.h"

#include "pc/machine.h"

namespace pc {

Pic::Pic(Machine& machine) : machine_(machine) {
  ports_ = machine_.ports().claim(
      0x20, 2,
      PortHandlers{.read8 = [this](std::uint16_t p) { return readPort(p); },
                   .write8 = [this](std::uint16_t p, std::uint8_t v) { writePort(p, v); }});
}

void Pic::request(int line) {
  irr_ = static_cast<std::uint8_t>(irr_ | (1u << line));
  machine_.interruptPointSoon();
}

int Pic::deliverable() const {
  std::uint8_t candidates = static_cast<std::uint8_t>(irr_ & ~imr_);
  for (int line = 0; line < 8; ++line) {
    // A line in service blocks itself and every line of lower priority.
    if (isr_ & (1u << line)) return -1;
    if (candidates & (1u << line)) return line;
  }
  return -1;
}

void Pic::acknowledge(int line) {
  irr_ = static_cast<std::uint8_t>(irr_ & ~(1u << line));
  isr_ = static_cast<std::uint8_t>(isr_ | (1u << line));
}

void Pic::endOfInterrupt() {
  for (int line = 0; line < 8; ++line) {
    if (isr_ & (1u << line)) {
      isr_ = static_cast<std::uint8_t>(isr_ & ~(1u << line));
      return;
    }
  }
}

std::uint8_t Pic::readPort(std::uint16_t port) const {
  if (port == 0x21) return imr_;
  return readIsr_ ? isr_ : irr_;
}

void Pic::writePort(std::uint16_t port, std::uint8_t value) {
  if (port == 0x21) {
    imr_ = value;
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3: choose what port 20h reads back
    if (value & 0x02) readIsr_ = (value & 0x01) != 0;
    return;
  }
  if ((value & 0x18) == 0x00) {  // OCW2
    std::uint8_t cmd = static_cast<std::uint8_t>(value & 0xE0);
    if (cmd == 0x20) {
      endOfInterrupt();
    } else if (cmd == 0x60) {
      isr_ = static_cast<std::uint8_t>(isr_ & ~(1u << (value & 7)));
    }
  }
  // Initialisation words (bit 4 set) are accepted and ignored: the BIOS set-up is kept.
}

}  // namespace pc
