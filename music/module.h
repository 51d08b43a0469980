#pragma once
// The in-memory module and its loader. A loaded module is a heap copy of a ModuleRecord (the
// handle) plus one heap block per pattern and per sample, all in emulated memory.
#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::uint16_t MixRate = 22050;    // the DMA card's output rate, bytes a second
inline constexpr std::uint16_t BaseRate = 8448;    // sample rate of a note of period 428 (C-2)
inline constexpr std::uint8_t DefaultSpeed = 6;    // ticks a row at the song's start
inline constexpr std::uint8_t DefaultTempo = 125;  // tempo at the song's start

// A loaded module: the song and where its patterns and samples lie in emulated memory.
struct ModuleRecord {
  std::uint8_t Channels;                   // 4, 6 or 8
  std::uint8_t SongLength;                 // order positions in use
  std::uint8_t RestartPos;                 // 127 when the file's value is not below SongLength
  std::array<std::uint8_t, 128> Orders;    // the pattern of each order position
  std::array<std::uint8_t*, 64> Patterns;  // 64 rows of Channels cells of 4 bytes; nil: absent
  // Samples 1-31 at index 0-30.
  std::array<std::uint32_t, 31> GusAddr;  // filled in the playing copy by GusStart
  std::array<std::uint16_t, 31> SampleOfs;
  std::array<std::uint16_t, 31> SampleSeg;  // 0: no data
  std::array<std::uint16_t, 31> SampleLength;
  std::array<std::uint16_t, 31> RepeatStart;
  std::array<std::uint16_t, 31> RepeatLength;  // 2 or less: no loop
  std::array<std::uint16_t, 31> FineTune;
  std::array<std::uint16_t, 31> Volume;
};

// Set when ParseModule reached its end.
extern std::uint8_t ModuleParsed;

// 0 loaded (Module set), 1 the open failed, 2 no module (unknown tag, stream ended early, or a
// module outside the record: song length above 128, pattern 64 or above, sample of 64 KiB).
std::uint8_t LoadModule(std::string_view FileName, std::uint32_t Offset, ModuleRecord*& Module);
// Gives back every block of the module and its record; Module becomes nil.
void FreeModule(ModuleRecord*& Module);

// The sample's data (index 0 for sample 1), or nullptr when it has none.
std::uint8_t* SampleData(const ModuleRecord& module, int index);

// The music library's unit initialiser: there is nothing to set up.
void MusicInit();
