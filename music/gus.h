#pragma once
// Playing through the wavetable card: the card mixes, resamples and loops; GusTick (1000 calls
// a second from the clock driver) runs the sequencer on each module tick and programs the
// voices 4 and 5 ms after it.
#include <cstdint>

// Finds and resets the card at 210h-260h; Port is written only when one answers.
bool GusDetect(std::uint16_t& Port);
// Plays PlayingModule from the start: uploads its samples and registers GusTick.
void GusStart(std::uint16_t Port);
void GusStop();
// The clock routine.
void GusTick();

// The output's state, for tests and diagnostics.
namespace gus {
inline constexpr std::uint16_t kInterruptRate = 1000;
inline constexpr int kVoices = 20;
std::uint16_t PhaseCounter();
std::uint32_t NextFreeAddress();
std::uint16_t ClockSlot();
}  // namespace gus
