#pragma once
// Tables shared by the sequencers and the wavetable card's output.
#include <array>
#include <cstdint>

// Periods of notes 0-35 (three octaves, lowest first); the row is the sample's finetune.
extern const std::array<std::array<std::uint16_t, 36>, 16> PeriodTable;
// For each period 0-856, the highest note whose row-0 period is that period or more.
extern const std::array<std::uint8_t, 857> NoteIndexTable;
// 255 × sin(i × π / 32), half a wave.
extern const std::array<std::uint8_t, 32> SineTable;
// The card's frequency-control value of each period 0-907 (0 below 108); BuildFrequencyTable
// fills it, GusDetect calls that.
extern std::array<std::uint16_t, 908> FrequencyTable;
void BuildFrequencyTable();
// Logarithmic card volumes of module volumes 0-63.
extern const std::array<std::uint16_t, 64> GusVolumeTable;
// Card pan positions (0 left, 15 right) by channel.
const std::array<std::uint8_t, 8>& PanTable(int channels);

// The table index of a period: periods above the table are taken as its last entry.
inline std::uint8_t NoteIndex(int period) {
  return NoteIndexTable[period < 0 ? 0 : period > 856 ? 856 : period];
}
