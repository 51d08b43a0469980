#pragma once
// Compressed module files: a 32-bit little-endian length L, then one DCL stream of L bytes
// holding a MOD file.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace cmod {

struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The smallest stream our encoder makes, behind its length. `quick` trades size for speed.
std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> modFile, bool quick = false);
// The expanded stream of the compressed module at `offset`; FormatError when it is damaged.
std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> file, std::size_t offset = 0);

}  // namespace cmod
