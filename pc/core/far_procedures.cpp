/*
 * Gives native functions made-up far addresses, 16 bytes apart in one segment, and finds them
 * again by address.
 */
#include "pc/core/far_procedures.h"

#include <stdexcept>

namespace pc {

SegOff FarProcedures::add(FarProcedure procedure) {
  // Offsets run from 0010h to FFF0h; the next step wraps to 0, which marks the table full.
  if (next_ == 0) throw std::length_error("far procedure table full");
  SegOff address{kSegment, next_};
  byOffset_[next_] = std::move(procedure);
  next_ = static_cast<std::uint16_t>(next_ + 0x10);
  return address;
}

SegOff FarProcedures::addressOf(void (*procedure)(Registers&)) {
  auto it = byFunction_.find(procedure);
  if (it != byFunction_.end()) return it->second;
  SegOff address = add(procedure);
  byFunction_[procedure] = address;
  return address;
}

const FarProcedure* FarProcedures::at(SegOff address) const {
  if (Linear(address.segment, address.offset) < Linear(kSegment, 0)) return nullptr;
  // Compared as linear addresses, so F801:0000 finds the procedure at F800:0010.
  std::uint32_t offset = Linear(address.segment, address.offset) - Linear(kSegment, 0);
  if (offset > 0xFFFF) return nullptr;
  auto it = byOffset_.find(static_cast<std::uint16_t>(offset));
  return it == byOffset_.end() ? nullptr : &it->second;
}

}  // namespace pc
