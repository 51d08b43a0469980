#pragma once
// Compressed module files: a 32-bit little-endian length L, then one DCL stream of L bytes
// holding a MOD file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "dcl/format.h"
#include "tools/mod_file.h"

namespace cmod {

// The longest a compressed module file can be: the length field, then a stream of the longest
// module with every byte a literal of the longest code (no token costs more bits per byte), the
// end marker and the padding.
inline constexpr std::size_t kLargestFileBytes =
    4 + 2 + (modfile::kLargestModuleBytes * (1 + dcl::kMaxLiteralCodeBits) + 16 + 7) / 8;

struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The smallest stream our encoder makes, behind its length. `quick` trades size for speed.
std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> modFile, bool quick = false);
// Whether `file` starts like a compressed module: a length field that the file can hold, then the
// two header bytes of a DCL stream (literal coding 0 or 1, dictionary bits 4 to 6).
bool LooksCompressed(std::span<const std::uint8_t> file);
// The expanded stream of the compressed module at `offset`; FormatError when it is damaged.
std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> file, std::size_t offset = 0);

}  // namespace cmod
