#pragma once
// What the emulated CPU's work costs in virtual time. The toolkit runs as native code, so
// time moves only through these charges; keeping them in one place keeps runs comparable.
#include <cstdint>

namespace pc {

using Nanos = std::int64_t;

inline constexpr Nanos kNanosPerSecond = 1'000'000'000;
inline constexpr Nanos kNanosPerMilli = 1'000'000;
inline constexpr Nanos kNanosPerMicro = 1'000;

// An ISA port access (IN/OUT).
inline constexpr Nanos kPortAccessCost = 1'000;
// One byte or word of video memory through the A000h window.
inline constexpr Nanos kVideoAccessCost = 100;
// A software interrupt call into the BIOS, DOS or a driver, before the service's own work.
inline constexpr Nanos kSoftwareInterruptCost = 2'000;
// Time a BIOS video mode set takes (the adapter reprograms and clears its memory).
inline constexpr Nanos kModeSetCost = 20 * kNanosPerMilli;

// One pass of a tight loop that polls a variable in memory (compare, branch, count).
inline constexpr Nanos kMemoryPollCost = 250;

inline constexpr Nanos kNever = INT64_MAX;

}  // namespace pc
