#pragma once
// Far procedures that a program hands to a driver by address (a mouse event handler). Code is
// native here, so an address names a registered function instead of bytes in memory; the
// addresses lie in a ROM area no program writes.
#include <cstdint>
#include <functional>
#include <map>

#include "pc/core/memory.h"
#include "pc/core/registers.h"

namespace pc {

using FarProcedure = std::function<void(Registers&)>;

class FarProcedures {
 public:
  // A fresh address for `procedure`.
  SegOff add(FarProcedure procedure);
  // The same address for the same function every time, as a routine has one address.
  SegOff addressOf(void (*procedure)(Registers&));
  // The procedure at `address`, or nullptr when none was registered there.
  const FarProcedure* at(SegOff address) const;

 private:
  static constexpr std::uint16_t kSegment = 0xF800;
  std::map<std::uint16_t, FarProcedure> byOffset_;
  std::map<void (*)(Registers&), SegOff> byFunction_;
  std::uint16_t next_ = 0x0010;
};

}  // namespace pc
