#include "graphics/refresh_rate.h"

#include "graphics/pages.h"
#include "runtime/cpu.h"

namespace {

constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint16_t kPitChannel0 = 0x40;
// The timer's input clock as this library has always rounded it.
constexpr std::uint32_t kTimerClock = 1193000;

std::uint16_t LatchChannel0() {
  rt::OutPort(kPitControl, 0x00);
  std::uint8_t lo = rt::InPort(kPitChannel0);
  std::uint8_t hi = rt::InPort(kPitChannel0);
  return static_cast<std::uint16_t>(lo | (hi << 8));
}

}  // namespace

std::uint16_t MeasureRefreshRate() {
  rt::OutPort(kPitControl, 0x34);
  rt::OutPort(kPitChannel0, 0x00);
  rt::OutPort(kPitChannel0, 0x00);
  WaitRetrace();
  std::uint16_t t1 = LatchChannel0();
  WaitRetrace();
  std::uint16_t t2 = LatchChannel0();
  auto elapsed = static_cast<std::uint16_t>(t1 - t2);
  // A timer that did not move (or moved exactly 65536) would divide by zero.
  if (elapsed == 0) return 0;
  return static_cast<std::uint16_t>(kTimerClock / elapsed);
}
