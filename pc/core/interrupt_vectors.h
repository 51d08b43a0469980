#pragma once
// The interrupt vector table. Vectors hold C++ functions: taking over a vector means saving the
// old function and installing a new one; chaining means calling the saved one.
#include <array>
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

 private:
  std::array<InterruptHandler, 256> table_;
};

}  // namespace pc
