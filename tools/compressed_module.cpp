/*
 * Puts a DCL stream behind a four-byte length and takes it out again. Packing compresses first,
 * since the length counts the compressed bytes. Both readers hold that length against the bytes
 * present and check the stream's header, but only unpacking runs the decoder, and it reports what
 * it rejects as a FormatError.
 */
#include "tools/compressed_module.h"

#include <fmt/format.h>

#include "dcl/explode.h"
#include "dcl/implode.h"

namespace cmod {

std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> modFile, bool quick) {
  dcl::ImplodeOptions options;
  if (quick) {
    options.coding = dcl::LiteralCoding::kBinary;
    options.dictSize = 4096;
    options.maxDepth = 64;
  }
  std::vector<std::uint8_t> stream = dcl::Implode(modFile, options);
  auto n = static_cast<std::uint32_t>(stream.size());
  std::vector<std::uint8_t> file(4 + stream.size());
  // Lowest byte first, whatever the machine's own byte order: a stream of 258 bytes gets 02 01 00
  // 00.
  for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(stream.begin(), stream.end(), file.begin() + 4);
  return file;
}

namespace {
constexpr std::size_t kLengthBytes = 4;

std::uint32_t LengthField(std::span<const std::uint8_t> file, std::size_t offset) {
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i)
    length |= std::uint32_t{file[offset + i]} << (8 * i);
  return length;
}

// The size is tested first, as a length field of 0 or 1 leaves no second byte to read.
bool DclHeader(std::span<const std::uint8_t> stream) {
  return stream.size() >= 2 && stream[0] <= 1 && stream[1] >= 4 && stream[1] <= 6;
}
}  // namespace

bool LooksCompressed(std::span<const std::uint8_t> file) {
  if (file.size() < kLengthBytes) return false;
  std::uint32_t length = LengthField(file, 0);
  return length <= file.size() - kLengthBytes && DclHeader(file.subspan(kLengthBytes, length));
}

std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> file, std::size_t offset) {
  // The order matters because the sizes are unsigned: with an offset past the end the subtraction
  // would wrap to a huge number.
  if (offset > file.size() || file.size() - offset < kLengthBytes) {
    throw FormatError("too short for a compressed module (no 4-byte length)");
  }
  std::uint32_t length = LengthField(file, offset);
  std::size_t available = file.size() - offset - kLengthBytes;
  if (length > available) {
    throw FormatError(
        fmt::format("not a compressed module (its length field says {} compressed bytes, the "
                    "file has {})",
                    length, available));
  }
  // Bytes after the stream are left out, so more data may follow the module.
  std::span<const std::uint8_t> stream = file.subspan(offset + kLengthBytes, length);
  if (!DclHeader(stream))
    throw FormatError("not a compressed module (no DCL stream after the length field)");
  dcl::Status status = dcl::Status::kOk;
  std::vector<std::uint8_t> out = dcl::ExplodeBuffer(stream, &status);
  if (status != dcl::Status::kOk) {
    throw FormatError(fmt::format("compressed stream is damaged ({})", dcl::StatusMessage(status)));
  }
  return out;
}

}  // namespace cmod
