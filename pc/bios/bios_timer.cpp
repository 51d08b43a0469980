/*
 * Keeps the tick count in emulated memory instead of in the object, so programs that touch the
 * BIOS data area and this class share one clock.
 */
#include "pc/bios/bios_timer.h"

#include "pc/core/pit.h"

namespace pc {

BiosTimer::BiosTimer(Cpu& cpu, Memory& memory, std::uint32_t startTicks)
    : cpu_(cpu), memory_(memory), startTicks_(startTicks % kTicksPerDay) {
  reset();
}

void BiosTimer::reset() {
  setTicks(startTicks_);
  memory_.write8(bda::kMidnightFlag, 0);
  cpu_.setVector(0x08, [this](Registers&) { onTick(); });
}

std::uint32_t BiosTimer::ticks() const {
  return memory_.read32(bda::kTimerTicks);
}

void BiosTimer::setTicks(std::uint32_t ticks) {
  memory_.write32(bda::kTimerTicks, ticks);
}

// The product passes 32 bits from 656 ticks on, hence the 64-bit arithmetic.
std::uint32_t BiosTimer::hundredthsSinceMidnight() const {
  // 65536 input clocks per tick.
  return static_cast<std::uint32_t>(std::uint64_t{ticks()} * 65536 * 100 / Pit::kInputHz);
}

void BiosTimer::onTick() {
  std::uint32_t t = ticks() + 1;
  if (t >= kTicksPerDay) {
    t = 0;
    memory_.write8(bda::kMidnightFlag, 1);
  }
  // Stored before the hook runs, so the hook already reads the new count.
  setTicks(t);
  Registers regs;
  cpu_.interrupt(0x1C, regs);  // the user tick hook
  cpu_.out(0x20, 0x20);
}

}  // namespace pc
