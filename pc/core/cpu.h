#pragma once
// What the BIOS, DOS and drivers need of the CPU: the interrupt vectors, INT n, port output,
// the interrupt flag, and virtual time passing while they work or wait.
#include <cstdint>

#include "pc/core/costs.h"
#include "pc/core/interrupt_vectors.h"
#include "pc/core/registers.h"

namespace pc {

class Cpu {
 public:
  // A key of notePoll() that is no port: the BIOS keyboard's key-waiting check.
  static constexpr std::uint32_t kKeyboardPollKey = 0x10000;

  virtual void setVector(std::uint8_t n, InterruptHandler handler) = 0;
  // INT n: the handler runs with the flag clear; the flag is restored afterwards.
  virtual void interrupt(std::uint8_t vector, Registers& regs) = 0;
  virtual void out(std::uint16_t port, std::uint8_t value) = 0;
  virtual void sti() = 0;
  // Work that takes `cost` of virtual time; an interrupt point.
  virtual void advance(Nanos cost) = 0;
  // Waits for something to happen: jumps to the next event (at least `minimum` on).
  virtual void idle(Nanos minimum) = 0;
  // A poll that returns `value` and would keep returning it until `stableUntil` if nothing
  // else happened: repeated with nothing in between, the clock may jump instead of spinning.
  virtual void notePoll(std::uint32_t key, std::uint32_t value, Nanos stableUntil, Nanos cost) = 0;

 protected:
  ~Cpu() = default;
};

}  // namespace pc
