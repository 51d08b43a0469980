#pragma once
// The interrupt vector table. Vectors hold C++ functions: taking over a vector means saving the
// old function and installing a new one; chaining means calling the saved one.
#include <array>
#include <cstdint>
#include <functional>

#include "pc/core/registers.h"

namespace pc {

using InterruptHandler = std::function<void(Registers&)>;

class InterruptVectors {
 public:
  InterruptVectors();
  // Power-on: every vector an interrupt return.
  void reset();
  const InterruptHandler& get(std::uint8_t vector) const { return table_[vector]; }
  void set(std::uint8_t vector, InterruptHandler handler);
  // What the BIOS set is the power-on table: from here on a set() counts as a change (a
  // handler put back counts too, as handlers cannot be compared).
  void markPowerOn() { changes_.fill(0); }
  // Times the vector was set since markPowerOn().
  std::uint32_t changesSincePowerOn(std::uint8_t vector) const { return changes_[vector]; }

 private:
  std::array<InterruptHandler, 256> table_;
  std::array<std::uint32_t, 256> changes_{};
};

}  // namespace pc
