#pragma once
// The DMA card's sequencer: its own channel records, read directly by the software mixer, and
// the sequencer state it shares with the output.
#include <array>
#include <cstdint>

#include "music/player_state.h"

struct SbChannel {
  std::uint8_t* sample;    // first byte of the current sample's data; nil: none
  std::uint16_t position;  // whole bytes from the sample start
  std::uint16_t length;
  std::uint16_t repeatStart;
  std::uint16_t repeatLength;  // 2 or less: no loop
  std::uint8_t volume;         // 0-64
  std::uint8_t fraction;       // position fraction in 1/256
  std::uint16_t period;
  std::uint16_t step;    // 8.8 fixed point
  std::uint16_t effect;  // effect number in the high byte, parameter in the low byte
  std::uint16_t portamentoTarget;
  std::uint8_t portamentoSpeed;
  std::uint8_t vibratoPosition;
  std::uint8_t vibratoParameter;
  std::uint8_t offsetParameter;
  std::array<std::uint16_t, 3> arpeggioSteps;  // base, +x, +y
  std::uint16_t arpeggioIndex;                 // which step the next tick uses
};

extern std::array<SbChannel, 8> SbChannels;

namespace sb {
extern std::uint8_t Speed;
extern std::uint8_t TickCounter;
extern std::uint8_t Tempo;
extern std::uint8_t BreakRow;
extern std::uint8_t* RowAddress;
extern std::uint16_t SamplesPerTick;

// MixRate div ((103 × tempo) shr 8).
std::uint16_t SamplesPerTickFor(std::uint8_t tempo);
}  // namespace sb

// The sequencer's start values: the first row plays on the DefaultSpeed-th tick.
void SbSequencerStart();
// One sequencer tick: a row step every Speed ticks, the tick effects in between.
void SbTick();
