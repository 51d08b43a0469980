#pragma once
// The BIOS handler of vector 08h: counts ticks since midnight in the BIOS data area.
#include <cstdint>

namespace pc {

class Machine;

class BiosTimer {
 public:
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;

  BiosTimer(Machine& machine, std::uint32_t startTicks);
  std::uint32_t ticks() const;
  void setTicks(std::uint32_t ticks);
  // Seconds since midnight the tick count stands for, in hundredths.
  std::uint32_t hundredthsSinceMidnight() const;

 private:
  void onTick();
  Machine& machine_;
};

}  // namespace pc
