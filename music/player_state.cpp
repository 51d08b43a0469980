/*
 * Holds the playback state shared by players and control layer, and turns a tempo into a 32-bit
 * fraction of a tick per clock call.
 */
#include "music/player_state.h"

ModuleRecord PlayingModule{};
std::uint8_t OrderPos = 0;
std::uint8_t PatternRow = 64;
std::uint16_t MasterVolume = 64;

namespace player {
std::uint16_t Speed = DefaultSpeed;
std::uint16_t TickCounter = 1;
std::uint16_t BreakRow = 0;
std::uint8_t* RowAddress = nullptr;
std::uint32_t TempoIncrement = 0;

std::uint32_t TempoIncrementFor(std::uint8_t tempo) {
  constexpr std::uint32_t kInterruptRate = 1000;
  std::uint32_t t = (2u * tempo) / 5;  // below the rate, so the quotient fits 32 bits
  std::uint32_t high = (t << 16) / kInterruptRate;
  std::uint32_t remainder = (t << 16) % kInterruptRate;
  // Tempo 125: t is 50, high 3276, remainder 800, low 52428.
  std::uint32_t low = (remainder << 16) / kInterruptRate;
  return (high << 16) | low;
}
}  // namespace player
