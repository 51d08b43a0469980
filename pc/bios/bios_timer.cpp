#include "pc/bios/bios_timer.h"

#include "pc/machine.h"

namespace pc {

BiosTimer::BiosTimer(Machine& machine, std::uint32_t startTicks) : machine_(machine) {
  setTicks(startTicks % kTicksPerDay);
  machine_.setVector(0x08, [this](Registers&) { onTick(); });
}

std::uint32_t BiosTimer::ticks() const {
  return machine_.memory().read32(bda::kTimerTicks);
}

void BiosTimer::setTicks(std::uint32_t ticks) {
  machine_.memory().write32(bda::kTimerTicks, ticks);
}

std::uint32_t BiosTimer::hundredthsSinceMidnight() const {
  // 65536 input clocks per tick.
  return static_cast<std::uint32_t>(std::uint64_t{ticks()} * 65536 * 100 / Pit::kInputHz);
}

void BiosTimer::onTick() {
  std::uint32_t t = ticks() + 1;
  if (t >= kTicksPerDay) {
    t = 0;
    machine_.memory().write8(bda::kMidnightFlag, 1);
  }
  setTicks(t);
  Registers regs;
  machine_.interrupt(0x1C, regs);  // the user tick hook
  machine_.out(0x20, 0x20);
}

}  // namespace pc
