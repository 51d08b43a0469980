#pragma once
// The clock driver: runs the system timer at a chosen rate and calls up to four registered
// routines, each at its own lower rate, from the timer interrupt. Slot 0 keeps the BIOS timer
// handler that was installed before, called every (rate div 18) interrupts.
#include <cstdint>

// A routine called from the timer interrupt, with interrupts disabled.
using ClockRoutine = void (*)();

// Timer interrupts per second; 0 while the driver is not installed.
extern std::uint16_t ClockRate;

// The unit initialiser: frees every slot and writes the driver's banner.
void ClockInit();

// Installs the driver at `Rate` interrupts a second; ignored below 19 or while installed.
void SetClockRate(std::uint16_t Rate);
// Calls `Routine` `Rate` times a second; the slot 1-4, or 0 when refused.
std::uint16_t AddClockRoutine(std::uint16_t Rate, ClockRoutine Routine);
void RemoveClockRoutine(std::uint16_t Slot);
// Gives the timer and interrupt 08h back to the BIOS.
void RestoreClock();

// The driver's tables, for tests and diagnostics.
namespace clock_driver {
inline constexpr int kSlots = 5;                         // slot 0 (the BIOS) and 1-4
inline constexpr std::uint32_t kTimerInputHz = 1193180;  // the timer chip's input clock
std::uint16_t Reload(int slot);     // interrupts between two calls of the slot's routine
std::uint16_t Countdown(int slot);  // interrupts left until its next call
}  // namespace clock_driver
