#pragma once
// The BIOS handler of vector 08h: counts ticks since midnight in the BIOS data area.
#include <cstdint>

#include "pc/core/cpu.h"
#include "pc/core/device.h"
#include "pc/core/memory.h"

namespace pc {

class BiosTimer final : public Device {
 public:
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;

  BiosTimer(Cpu& cpu, Memory& memory, std::uint32_t startTicks);
  // Power-on: vector 08h taken, the tick count at the start ticks, no midnight passed.
  void reset() override;
  std::uint32_t ticks() const;
  void setTicks(std::uint32_t ticks);
  // Seconds since midnight the tick count stands for, in hundredths.
  std::uint32_t hundredthsSinceMidnight() const;

 private:
  void onTick();
  Cpu& cpu_;
  Memory& memory_;
  std::uint32_t startTicks_;
};

}  // namespace pc
