#include "pc/bios/bios_keyboard.h"

#include <utility>

namespace pc {

BiosKeyboard::BiosKeyboard(Cpu& cpu, const Memory& memory) : cpu_(cpu), memory_(memory) {
  reset();
}

void BiosKeyboard::reset() {
  buffer_.clear();
  cpu_.setVector(0x16, [this](Registers& regs) { service(regs); });
}

bool BiosKeyboard::push(KeyStroke key) {
  if (buffer_.size() >= kCapacity) return false;
  buffer_.push_back(key);
  return true;
}

void BiosKeyboard::service(Registers& regs) {
  std::uint8_t fn = regs.ah();
  // The BIOS keyboard service runs with interrupts enabled, so ticks go on while it waits.
  cpu_.sti();
  // The 101-key calls behave like the plain ones here: no E0h prefix codes are produced.
  if (fn == 0x00 || fn == 0x10) {
    if (waitObserver_) waitObserver_();
    while (buffer_.empty()) cpu_.idle(kPortAccessCost);
    KeyStroke k = buffer_.front();
    buffer_.pop_front();
    regs.ax = static_cast<std::uint16_t>(k.ascii | (k.scan << 8));
  } else if (fn == 0x01 || fn == 0x11) {
    if (waitObserver_) waitObserver_();
    bool has = !buffer_.empty();
    regs.zero = !has;
    if (has) {
      regs.ax = static_cast<std::uint16_t>(buffer_.front().ascii | (buffer_.front().scan << 8));
    }
    cpu_.notePoll(Cpu::kKeyboardPollKey, has ? 1u : 0u, kNever, kPortAccessCost);
  } else if (fn == 0x02) {
    regs.setAl(memory_.read8(bda::kShiftFlags));
  }
}

}  // namespace pc
