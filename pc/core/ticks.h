#pragma once
// Counting the ticks of a fixed rate in virtual time with integers only: counts never drift, and
// nothing overflows for any time a run can reach (the products stay below rate × period).
#include <cstdint>

namespace pc {

// Ticks of `rate` per `period` (both counted in the same unit as `dt`) in the first `dt`:
// floor(dt × rate / period).
constexpr std::uint64_t TicksIn(std::uint64_t dt, std::uint64_t rate, std::uint64_t period) {
  return dt / period * rate + dt % period * rate / period;
}

// The shortest time holding `ticks` of them: ceil(ticks × period / rate), so that
// TicksIn(TimeForTicks(n, rate, period), rate, period) == n.
constexpr std::uint64_t TimeForTicks(std::uint64_t ticks, std::uint64_t rate,
                                     std::uint64_t period) {
  return ticks / rate * period + (ticks % rate * period + rate - 1) / rate;
}

}  // namespace pc
