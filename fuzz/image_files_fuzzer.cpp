// LoadPalette and LoadBitmap on any file at any offset. The input's first two bytes are the
// offset (little-endian), the rest is the file. Each loader runs in a fresh sandbox and
// must give a defined result with the heap as the result says, or end the program with the
// runtime's I/O error 100 when the record ends early; a loaded bitmap holds exactly what
// explode makes of the record's stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "dcl/explode.h"
#include "fuzz/dos_sandbox.h"
#include "graphics/image_files.h"
#include "runtime/heap.h"
#include "runtime/system.h"

namespace {

constexpr const char* kFileName = "IMAGE.DAT";

// The sandbox comes first because its constructor resets the machine, so the heap baseline must be
// read after it.
void CheckPalette(std::span<const std::uint8_t> file, std::uint32_t offset) {
  fuzz::DosSandbox sandbox;
  sandbox.writeFile(kFileName, file);
  const std::uint32_t heapAtStart = rt::MemAvail();
  std::uint8_t* pal = nullptr;
  try {
    const std::uint8_t result = LoadPalette(kFileName, offset, pal);
    // An offset equal to the file size is not kLoadNoFile: the load must go on to the record, find
    // no bytes and end in error 100.
    fuzz::Require(result == (offset > file.size() ? kLoadNoFile : kLoadOk), "LoadPalette result");
    if (result == kLoadOk) {
      fuzz::Require(offset + kPaletteRecordSize <= file.size(), "palette loaded past the file");
      fuzz::Require(std::memcmp(pal, file.data() + offset, kPaletteRecordSize) == 0,
                    "palette bytes differ from the record");
      // The caller owns the loaded block and returns it with the size it was loaded with, before
      // the heap is compared.
      rt::FreeMem(pal, kPaletteRecordSize);
    } else {
      fuzz::Require(pal == nullptr, "pal written on failure");
    }
    fuzz::Require(rt::MemAvail() == heapAtStart, "heap not given back");
  } catch (const rt::HaltRequest& halt) {
    // No heap comparison here, since the next sandbox resets the machine anyway.
    fuzz::Require(halt.code == 100, "LoadPalette ended the program with another error than 100");
    fuzz::Require(offset + kPaletteRecordSize > file.size(), "I/O error on a whole record");
  }
}

void CheckBitmap(std::span<const std::uint8_t> file, std::uint32_t offset) {
  fuzz::DosSandbox sandbox;
  sandbox.writeFile(kFileName, file);
  const std::uint32_t heapAtStart = rt::MemAvail();
  std::uint8_t untouched = 0;
  // Marker values in all three fields, so that a write by a failing load shows up.
  Bitmap bm{0xA5, 0x5A, &untouched};
  try {
    const std::uint8_t result = LoadBitmap(kFileName, offset, bm);
    fuzz::Require(result != kLoadNoMemory, "out of memory on an empty heap");
    fuzz::Require((result == kLoadNoFile) == (offset > file.size()), "LoadBitmap result");
    if (result == kLoadNoFile) {
      fuzz::Require(bm.ByteWidth == 0xA5 && bm.Height == 0x5A && bm.Pixels == &untouched,
                    "bitmap touched by a load that found no file");
      fuzz::Require(rt::MemAvail() == heapAtStart, "heap not given back");
      return;
    }
    fuzz::Require(offset + 4 <= file.size(), "bitmap header read past the file");
    const std::uint8_t* record = file.data() + offset;
    fuzz::Require(bm.ByteWidth == record[0] && bm.Height == record[1], "bitmap size");
    const std::size_t pixelBytes = 4u * bm.ByteWidth * bm.Height;
    // The header is width, height and a little-endian stream length, which may claim more than the
    // file has: with 100 bytes, offset 0 and a length of 512, 96 bytes are expanded. The
    // subtraction cannot wrap because the header check above has passed.
    const std::size_t length =
        std::min<std::size_t>(record[2] | record[3] << 8, file.size() - offset - 4);
    dcl::Status status;
    const std::vector<std::uint8_t> expanded =
        dcl::ExplodeBuffer(std::span(record + 4, length), &status);
    // Surplus output is accepted, a shortfall is not: 2 by 3 needs 24 bytes, so 30 load and 20
    // give kLoadBadData.
    const bool whole = status == dcl::Status::kOk && expanded.size() >= pixelBytes;
    fuzz::Require(result == (whole ? kLoadOk : kLoadBadData), "LoadBitmap result");
    if (result == kLoadOk) {
      fuzz::Require(pixelBytes == 0 || std::memcmp(bm.Pixels, expanded.data(), pixelBytes) == 0,
                    "pixels differ from the expanded stream");
      // An empty bitmap has no pixel block to return, and its Pixels value is left unchecked.
      if (pixelBytes != 0) rt::FreeMem(bm.Pixels, static_cast<std::uint32_t>(pixelBytes));
    } else {
      // Bad data still leaves the header's size in bm, as checked above; only Pixels must keep its
      // marker.
      fuzz::Require(bm.Pixels == &untouched, "Pixels written on failure");
    }
    fuzz::Require(rt::MemAvail() == heapAtStart, "heap not given back");
  } catch (const rt::HaltRequest& halt) {
    fuzz::Require(halt.code == 100, "LoadBitmap ended the program with another error than 100");
    // Only a short header may halt; a stream cut off by the file's end has to come back as a
    // result.
    fuzz::Require(offset + 4 > file.size(), "I/O error on a whole bitmap header");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Offsets reach 65535, so small inputs also exercise positions past the end; bytes 34 12 (hex)
  // give 0x1234.
  const std::uint32_t offset = data[0] | data[1] << 8;
  const std::span<const std::uint8_t> file(data + 2, size - 2);
  CheckPalette(file, offset);
  CheckBitmap(file, offset);
  return 0;
}
