/*
 * Builds BLITTO.DAT in two steps: BitmapRecord compresses planar pixels behind a 4-byte header,
 * then DataFile puts that record and the palette at fixed offsets, each throwing DataError for
 * what does not fit.
 */
#include "tools/mkblitto/data_file.h"

#include <algorithm>
#include <string>

#include "dcl/implode.h"

namespace blitto {

std::vector<std::uint8_t> BitmapRecord(int byteWidth, int height,
                                       std::span<const std::uint8_t> planar) {
  if (byteWidth < 1 || byteWidth > 255 || height < 1 || height > 255)
    throw DataError("a bitmap record holds 1 to 255 columns and rows");
  // 30 columns by 100 rows need 4 * 30 * 100 = 12000 bytes, one block of 3000 for each plane.
  if (planar.size() != static_cast<std::size_t>(4 * byteWidth * height) || planar.size() > 65536)
    throw DataError("the pixel data does not match the bitmap's size");
  std::vector<std::uint8_t> packed = dcl::Implode(planar);
  if (packed.size() > 0xFFFF) throw DataError("the compressed pixels exceed 65535 bytes");
  std::vector<std::uint8_t> record(4 + packed.size());
  record[0] = static_cast<std::uint8_t>(byteWidth);
  record[1] = static_cast<std::uint8_t>(height);
  // The length goes low byte first: 5000 (0x1388) is stored as 88 13.
  record[2] = static_cast<std::uint8_t>(packed.size());
  record[3] = static_cast<std::uint8_t>(packed.size() >> 8);
  std::copy(packed.begin(), packed.end(), record.begin() + 4);
  return record;
}

std::vector<std::uint8_t> DataFile(std::span<const std::uint8_t> bitmapRecord,
                                   const std::array<std::uint8_t, kPaletteSize>& palette) {
  if (bitmapRecord.size() > kPaletteOffset - kBitmapOffset)
    throw DataError("the bitmap record takes " + std::to_string(bitmapRecord.size()) +
                    " bytes; at most " + std::to_string(kPaletteOffset) +
                    " fit before the palette");
  // Bytes between the record's end and the palette stay 0, and the file has 5476 + 768 = 6244
  // bytes whatever the record's size.
  std::vector<std::uint8_t> file(kPaletteOffset + kPaletteSize, 0);
  std::copy(bitmapRecord.begin(), bitmapRecord.end(), file.begin() + kBitmapOffset);
  std::copy(palette.begin(), palette.end(), file.begin() + kPaletteOffset);
  return file;
}

}  // namespace blitto
