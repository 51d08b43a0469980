#pragma once
// The records of the graphics library's image files (graphics/image_files.h): a bitmap record
// is the width in 4-pixel columns, the height, a 16-bit length and the imploded planar pixels;
// a palette record is 768 bytes of 6-bit components.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace images {

inline constexpr int kMaxByteWidth = 255;  // 1020 pixels
inline constexpr int kMaxHeight = 255;
inline constexpr std::size_t kMaxPixelBytes = 65536;  // one real-mode segment
inline constexpr std::size_t kPaletteRecordSize = 768;

struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws RecordError for a size the record cannot hold.
std::vector<std::uint8_t> BitmapRecord(int byteWidth, int height,
                                       std::span<const std::uint8_t> planar);

}  // namespace images
