#include "graphics/image_files.h"

#include <cstring>
#include <memory>
#include <new>

#include "dcl/explode.h"
#include "runtime/files.h"
#include "runtime/heap.h"

namespace {

// The decompressor's work area comes from the program's heap like the pixels, with room to
// align it.
constexpr std::uint32_t kWorkAreaSize = sizeof(dcl::ExplodeWork) + alignof(dcl::ExplodeWork);

// Shared by the loaders and the two routines the decompressor calls.
struct LoaderState {
  rt::File file;
  std::uint16_t compressedLeft = 0;
  std::uint8_t* output = nullptr;
  std::uint32_t outputRoom = 0;
};
LoaderState loader;

// Open and position with run-time I/O errors held back; afterwards errors end the program.
bool OpenAt(std::string_view fileName, std::uint32_t offset) {
  rt::SetIOChecking(false);
  rt::Assign(loader.file, fileName);
  rt::Reset(loader.file, 1);
  bool ok = rt::IOResult() == 0;
  if (ok) {
    // DOS lets a seek pass the end of the file; an offset there is one the file does not reach.
    const std::uint32_t size = rt::FileSize(loader.file);
    ok = rt::IOResult() == 0 && offset <= size;
    if (ok) {
      rt::Seek(loader.file, offset);
      ok = rt::IOResult() == 0;
    }
    if (!ok) rt::Close(loader.file);
    rt::IOResult();
  }
  rt::SetIOChecking(true);
  return ok;
}

// Restores the caller's I/O checking whatever way the loader returns.
class IOCheckingScope {
 public:
  IOCheckingScope() : saved_(rt::IOChecking()) {}
  ~IOCheckingScope() { rt::SetIOChecking(saved_); }
  IOCheckingScope(const IOCheckingScope&) = delete;
  IOCheckingScope& operator=(const IOCheckingScope&) = delete;

 private:
  bool saved_;
};

}  // namespace

std::uint8_t LoadPalette(std::string_view fileName, std::uint32_t offset, std::uint8_t*& pal) {
  if (rt::MaxAvail() < kPaletteRecordSize) return kLoadNoMemory;
  IOCheckingScope checking;
  if (!OpenAt(fileName, offset)) return kLoadNoFile;
  pal = rt::GetMem(kPaletteRecordSize);
  rt::BlockRead(loader.file, pal, kPaletteRecordSize);
  rt::Close(loader.file);
  return kLoadOk;
}

std::uint8_t LoadBitmap(std::string_view fileName, std::uint32_t offset, Bitmap& bitmap) {
  IOCheckingScope checking;
  if (!OpenAt(fileName, offset)) return kLoadNoFile;
  std::uint8_t header[4];
  rt::BlockRead(loader.file, header, sizeof header);
  bitmap.ByteWidth = header[0];
  bitmap.Height = header[1];
  loader.compressedLeft = static_cast<std::uint16_t>(header[2] | header[3] << 8);

  const std::uint32_t pixelBytes = 4u * bitmap.ByteWidth * bitmap.Height;
  if (rt::MaxAvail() < pixelBytes + kWorkAreaSize) {
    rt::Close(loader.file);
    return kLoadNoMemory;
  }
  std::uint8_t* pixels = rt::GetMem(pixelBytes);
  loader.output = pixels;
  loader.outputRoom = pixelBytes;

  std::uint8_t* workBlock = rt::GetMem(kWorkAreaSize);
  void* aligned = workBlock;
  std::size_t space = kWorkAreaSize;
  std::align(alignof(dcl::ExplodeWork), sizeof(dcl::ExplodeWork), aligned, space);
  auto* work = new (aligned) dcl::ExplodeWork;
  dcl::Status status = dcl::Explode(
      [](std::uint8_t* buf, std::uint16_t wanted) { return ReadCompressed(buf, wanted); },
      [](const std::uint8_t* buf, std::uint16_t count) { WriteExpanded(buf, count); }, *work);
  rt::FreeMem(workBlock, kWorkAreaSize);
  rt::Close(loader.file);

  // A damaged stream must not pass for a picture: the bytes it did not deliver would be
  // whatever the heap held.
  if (status != dcl::Status::kOk || loader.outputRoom != 0) {
    if (pixelBytes != 0) rt::FreeMem(pixels, pixelBytes);
    return kLoadBadData;
  }
  bitmap.Pixels = pixels;
  return kLoadOk;
}

std::uint16_t ReadCompressed(std::uint8_t* buf, std::uint16_t& size) {
  if (size > loader.compressedLeft) size = loader.compressedLeft;
  std::uint16_t got = 0;
  if (size != 0) rt::BlockRead(loader.file, buf, size, got);
  loader.compressedLeft = static_cast<std::uint16_t>(loader.compressedLeft - got);
  return got;
}

std::uint16_t WriteExpanded(const std::uint8_t* buf, std::uint16_t& size) {
  if (size > loader.outputRoom) size = static_cast<std::uint16_t>(loader.outputRoom);
  if (size != 0) std::memcpy(loader.output, buf, size);
  loader.output += size;
  loader.outputRoom -= size;
  return size;
}
