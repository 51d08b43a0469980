/*
 * Lays the bitmap record and the palette at their fixed offsets in one 6244-byte file.
 */
#include "tools/mkblitto/data_file.h"

#include <algorithm>
#include <string>

namespace blitto {

std::vector<std::uint8_t> DataFile(std::span<const std::uint8_t> bitmapRecord,
                                   const std::array<std::uint8_t, kPaletteSize>& palette) {
  // A record of 5476 bytes just fits; the palette copied below would overwrite the end of a longer
  // one.
  if (bitmapRecord.size() > kPaletteOffset - kBitmapOffset)
    throw DataError("the bitmap record takes " + std::to_string(bitmapRecord.size()) +
                    " bytes; at most " + std::to_string(kPaletteOffset) +
                    " fit before the palette");
  // Zeros fill the gap a shorter record leaves.
  std::vector<std::uint8_t> file(kPaletteOffset + kPaletteSize, 0);
  std::copy(bitmapRecord.begin(), bitmapRecord.end(), file.begin() + kBitmapOffset);
  std::copy(palette.begin(), palette.end(), file.begin() + kPaletteOffset);
  return file;
}

}  // namespace blitto
