#pragma once
// BLITTO.DAT: the compressed bitmap record at offset 0 and the palette record at offset 5476
// (the records themselves: tools/images/bitmap_record.h).
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace blitto {

inline constexpr std::size_t kBitmapOffset = 0;
inline constexpr std::size_t kPaletteOffset = 5476;  // so a bitmap record takes 5476 bytes at most
inline constexpr std::size_t kPaletteSize = 768;

struct DataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole file; throws DataError when the bitmap record does not end before the palette.
std::vector<std::uint8_t> DataFile(std::span<const std::uint8_t> bitmapRecord,
                                   const std::array<std::uint8_t, kPaletteSize>& palette);

}  // namespace blitto
