#include "timer/clock.h"

#include <array>

#include "runtime/console.h"
#include "runtime/cpu.h"

std::uint16_t ClockRate = 0;

namespace {

constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint16_t kPitChannel0 = 0x40;
constexpr std::uint8_t kChannel0Mode3 = 0x36;
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;

// Slot 0 holds the previous interrupt 08h handler; slots 1-4 the registered routines.
rt::InterruptHandler g_biosHandler;
std::array<ClockRoutine, clock_driver::kSlots> g_routines{};
std::array<std::uint16_t, clock_driver::kSlots> g_reload{};
std::array<std::uint16_t, clock_driver::kSlots> g_countdown{};

void LoadTimer(std::uint16_t divisor) {
  rt::OutPort(kPitControl, kChannel0Mode3);
  rt::OutPort(kPitChannel0, static_cast<std::uint8_t>(divisor));
  rt::OutPort(kPitChannel0, static_cast<std::uint8_t>(divisor >> 8));
}

// A routine is entered as an interrupt handler would be: its flags are restored on return, so
// one that enables interrupts cannot leave them enabled for the slots after it.
void CallSlot(int slot, rt::Registers& regs) {
  bool flag = rt::InterruptsEnabled();
  if (slot == 0) {
    if (g_biosHandler) g_biosHandler(regs);
  } else {
    g_routines[slot]();
  }
  if (!flag) rt::Cli();
}

void TimerInterrupt(rt::Registers& regs) {
  for (int slot = 0; slot < clock_driver::kSlots; ++slot) {
    if (g_reload[slot] == 0) continue;
    if (--g_countdown[slot] == 0) {
      g_countdown[slot] = g_reload[slot];
      CallSlot(slot, regs);
    }
  }
  rt::OutPort(kPicCommand, kEndOfInterrupt);
}

}  // namespace

namespace clock_driver {
std::uint16_t Reload(int slot) {
  return g_reload.at(slot);
}
std::uint16_t Countdown(int slot) {
  return g_countdown.at(slot);
}
}  // namespace clock_driver

void ClockInit() {
  g_reload.fill(0);
  ClockRate = 0;
  rt::WriteLn();
  rt::WriteLn("QUANTREL Internal Clock Driver v1.0");
  rt::WriteLn("Built for this toolkit by its own developers; free to use and share.");
}

void SetClockRate(std::uint16_t Rate) {
  if (ClockRate != 0 || Rate <= 18) return;
  rt::Cli();
  auto divisor = static_cast<std::uint16_t>(clock_driver::kTimerInputHz / Rate);
  ClockRate = Rate;
  LoadTimer(divisor);
  g_biosHandler = rt::GetIntVec(kTimerVector);
  rt::SetIntVec(kTimerVector, TimerInterrupt);
  g_reload[0] = g_countdown[0] = static_cast<std::uint16_t>(Rate / 18);
  rt::Sti();
}

std::uint16_t AddClockRoutine(std::uint16_t Rate, ClockRoutine Routine) {
  // A rate of 0 would divide by zero; a missing routine could not be called.
  if (ClockRate == 0 || Rate == 0 || Rate > ClockRate || Routine == nullptr) return 0;
  for (std::uint16_t slot = 1; slot < clock_driver::kSlots; ++slot) {
    if (g_reload[slot] != 0) continue;
    g_routines[slot] = Routine;
    g_reload[slot] = g_countdown[slot] = static_cast<std::uint16_t>(ClockRate / Rate);
    return slot;
  }
  return 0;
}

void RemoveClockRoutine(std::uint16_t Slot) {
  if (ClockRate != 0 && Slot >= 1 && Slot < clock_driver::kSlots) g_reload[Slot] = 0;
}

void RestoreClock() {
  if (ClockRate == 0) return;
  rt::Cli();
  LoadTimer(0);  // 65536: the BIOS rate
  rt::SetIntVec(kTimerVector, g_biosHandler);
  g_biosHandler = nullptr;
  ClockRate = 0;
  g_reload.fill(0);
  rt::Sti();
}
