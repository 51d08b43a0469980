#pragma once
// The playing module and the sequencer state that the players and the control layer share. All
// of it is static: playback allocates nothing.
#include <cstdint>

#include "music/module.h"

// The copy of a module's record that playback reads (StartModule fills it).
extern ModuleRecord PlayingModule;

extern std::uint8_t OrderPos;    // next order position
extern std::uint8_t PatternRow;  // rows done in the current pattern; 64 or more: a new one is due
extern std::uint16_t MasterVolume;  // volume scale of the wavetable card, 0-64

namespace player {
extern std::uint16_t Speed;           // ticks per row
extern std::uint16_t TickCounter;     // ticks left in the current row
extern std::uint16_t BreakRow;        // row at which the next pattern starts
extern std::uint8_t* RowAddress;      // first cell of the current row
extern std::uint32_t TempoIncrement;  // the tempo accumulator's step per clock call

// floor(t × 2^32 / 1000) with t = (2 × tempo) div 5 ticks a second, as two long divisions.
std::uint32_t TempoIncrementFor(std::uint8_t tempo);
}  // namespace player
