#pragma once
// Playing through the DMA sound card: the library mixes the channels itself into 8-bit mono at
// MixRate, a whole sequencer tick at a time, and keeps a 2048-byte auto-initialised DMA buffer
// filled half by half from SbPoll (22 calls a second from the clock driver).
#include <array>
#include <cstdint>

#include "music/sb_sequencer.h"

// Finds the card at 210h-280h and its interrupt line (2, 3, 5 or 7) with a test interrupt;
// Port and Irq are written only when both are found.
bool SbDetect(std::uint16_t& Port, std::uint16_t& Irq);
// Plays PlayingModule from the start.
void SbStart(std::uint16_t Port, std::uint16_t Irq);
void SbStop();
// The clock routine: refills the half of the DMA buffer that the card is not reading.
void SbPoll();
// Copies Count mixed bytes to Dest, mixing and sequencing whole ticks as needed.
void FillOutput(std::uint8_t* Dest, std::uint16_t Count);
// Adds Count output bytes of the channel into MixSums, from its first entry on.
void MixChannel(SbChannel& Channel, std::uint16_t Count);

// Row v (volume 0-64), column s (a sample byte read as signed): floor(s × v / 256).
extern std::array<std::array<std::int8_t, 256>, 65> VolumeTable;
// 8.8 fixed-point source bytes per output byte of each period 0-856.
extern std::array<std::uint16_t, 857> StepTable;
// One tick of mixed output (samples-per-tick bytes used): MixSums held to 0-255.
extern std::array<std::uint8_t, 4096> TickBuffer;
// The tick being mixed: 80h plus every channel's table values, wider than a byte so that the
// sum of six or eight channels does not wrap.
extern std::array<std::int16_t, 4096> MixSums;

void BuildVolumeTable();
void BuildStepTable();

// The output's state, for tests and diagnostics.
namespace sb {
inline constexpr std::uint16_t kDmaBufferBytes = 2048;
inline constexpr std::uint16_t kHalfBytes = 1024;
inline constexpr std::uint16_t kPollRate = MixRate / 1024 + 1;  // 22
std::uint16_t ClockSlot();
std::uint8_t* DmaBuffer();
std::uint16_t TickBytesLeft();
bool Playing();
}  // namespace sb
