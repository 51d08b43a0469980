#pragma once
// Palettes and compressed bitmaps read from a record at any offset of a file (BLITTO.DAT keeps
// its bitmap record at 0 and its palette record at 5476). The loaders allocate what they load
// on the heap; the caller owns it.
//
// Bitmap record: ByteWidth (1 byte), Height (1 byte), length (2 bytes, little-endian), then
// `length` bytes of one DCL stream that expands to the 4 * ByteWidth * Height pixel bytes.
// Palette record: 768 bytes, a full palette.
//
// Once the file is open and positioned, a record that ends early or a read error ends the
// program with the runtime's I/O error. The loaders share one open file and are not reentrant.
#include <cstdint>
#include <string_view>

#include "graphics/bitmaps.h"

// The loaders' results.
inline constexpr std::uint8_t kLoadOk = 0;
inline constexpr std::uint8_t kLoadNoMemory = 1;  // nothing allocated
// Cannot be opened, or the offset lies beyond the end of the file; nothing allocated.
inline constexpr std::uint8_t kLoadNoFile = 2;
// The compressed data was rejected, ended early or did not fill the bitmap; nothing allocated.
inline constexpr std::uint8_t kLoadBadData = 3;

inline constexpr std::uint16_t kPaletteRecordSize = 768;  // bytes of a palette record

// On kLoadOk, pal points to a new 768-byte block. The heap is tested before the file is opened.
std::uint8_t LoadPalette(std::string_view fileName, std::uint32_t offset, std::uint8_t*& pal);
// On kLoadOk, ByteWidth and Height are the record's and Pixels points to a new block holding
// the expanded pixels. On kLoadNoMemory and kLoadBadData, ByteWidth and Height hold the record's
// values and Pixels is unchanged; on kLoadNoFile the bitmap is untouched.
std::uint8_t LoadBitmap(std::string_view fileName, std::uint32_t offset, Bitmap& bitmap);

// The decompressor's input routine while LoadBitmap runs: lowers size to the compressed bytes
// still to be read when fewer remain, reads them into buf and returns how many came; 0 ends
// the input. A short read is accepted.
std::uint16_t ReadCompressed(std::uint8_t* buf, std::uint16_t& size);
// The decompressor's output routine while LoadBitmap runs: copies size bytes to the output
// position and moves it on. Never stores beyond the pixel block: what would not fit is
// dropped, size is lowered to what was stored, and that is returned.
std::uint16_t WriteExpanded(const std::uint8_t* buf, std::uint16_t& size);
