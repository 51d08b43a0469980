#pragma once
// MOD files on the host side: a module held as plain data, written out as a MOD file or read
// back from one with the music library loader's own check of the header (module_format.h).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "music/module_format.h"

namespace modfile {

struct Sample {
  std::string name;
  std::vector<std::uint8_t> data;  // signed 8-bit PCM; an even number of bytes
  std::uint8_t finetune = 0;
  std::uint8_t volume = 64;
  std::uint32_t loopStart = 0;   // bytes, even
  std::uint32_t loopLength = 0;  // bytes, even; 2 or less: no loop
};

struct Cell {
  std::uint16_t period = 0;
  std::uint8_t sample = 0;
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
};

struct Module {
  std::string title;
  std::string tag = "M.K.";
  int channels = 4;
  std::uint8_t songLength = 1;
  std::uint8_t restart = 127;
  std::array<std::uint8_t, 128> orders{};
  std::vector<std::vector<std::uint8_t>> patterns;  // channels * 256 bytes each
  std::array<Sample, 31> samples{};

  // Adds an empty pattern and returns its number.
  int addPattern();
  void setCell(int pattern, int row, int channel, const Cell& cell);
  Cell cell(int pattern, int row, int channel) const;
};

// The longest a module can be: the header, 64 patterns of the most channels a tag gives, 31
// samples of the largest length.
inline constexpr std::size_t kLargestModuleBytes = [] {
  std::size_t channels = 0;
  for (const auto& tag : modformat::kTags)
    channels = std::max(channels, static_cast<std::size_t>(tag.channels));
  return modformat::kHeaderBytes +
         modformat::kMaxPatterns * channels * modformat::kPatternBytesPerChannel +
         modformat::kSampleCount * modformat::kLargestSampleBytes;
}();

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The module as a MOD file: header, patterns 0 to the last one, sample data.
std::vector<std::uint8_t> Serialize(const Module& module);

struct Parsed {
  Module module;
  std::size_t moduleBytes = 0;  // where the module ends
  std::size_t missing = 0;      // bytes of sample data beyond the end of the file
};

// Reads a MOD file. Throws ParseError naming what is wrong when it is not a module the music
// library can load; sample data cut short by the end of the file is counted in `missing`.
Parsed Parse(std::span<const std::uint8_t> bytes);

}  // namespace modfile
