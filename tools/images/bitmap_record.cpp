/*
 * Packs a picture's planar pixels into one bitmap record: it checks the size, implodes the pixels
 * and puts four header bytes in front.
 */
#include "tools/images/bitmap_record.h"

#include <algorithm>

#include "dcl/implode.h"

namespace images {

std::vector<std::uint8_t> BitmapRecord(int byteWidth, int height,
                                       std::span<const std::uint8_t> planar) {
  if (byteWidth < 1 || byteWidth > kMaxByteWidth || height < 1 || height > kMaxHeight)
    throw RecordError("a bitmap record holds 1 to 255 columns and rows");
  // The range check above keeps this product positive and within int: 30 columns by 100 rows need
  // 12000 bytes.
  if (planar.size() != static_cast<std::size_t>(4 * byteWidth * height) ||
      planar.size() > kMaxPixelBytes)
    throw RecordError("the pixel data does not match the bitmap's size");
  std::vector<std::uint8_t> packed = dcl::Implode(planar);
  if (packed.size() > 0xFFFF) throw RecordError("the compressed pixels exceed 65535 bytes");
  std::vector<std::uint8_t> record(4 + packed.size());
  record[0] = static_cast<std::uint8_t>(byteWidth);
  record[1] = static_cast<std::uint8_t>(height);
  // Low byte first: 0x1234 packed bytes are stored as 34 12.
  record[2] = static_cast<std::uint8_t>(packed.size());
  record[3] = static_cast<std::uint8_t>(packed.size() >> 8);
  std::copy(packed.begin(), packed.end(), record.begin() + 4);
  return record;
}

}  // namespace images
