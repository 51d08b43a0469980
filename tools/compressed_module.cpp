#include "tools/compressed_module.h"

#include <fmt/format.h>

#include "dcl/explode.h"
#include "dcl/implode.h"

namespace cmod {

std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> modFile, bool quick) {
  dcl::ImplodeOptions options;
  if (quick) {
    options.coding = dcl::LiteralCoding::kBinary;
    options.dict_size = 4096;
    options.max_depth = 64;
  }
  std::vector<std::uint8_t> stream = dcl::Implode(modFile, options);
  auto n = static_cast<std::uint32_t>(stream.size());
  std::vector<std::uint8_t> file(4 + stream.size());
  for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(stream.begin(), stream.end(), file.begin() + 4);
  return file;
}

std::vector<std::uint8_t> Unpack(std::span<const std::uint8_t> file, std::size_t offset) {
  if (offset > file.size() || file.size() - offset < 4) {
    throw FormatError("too short for a compressed module (no 4-byte length)");
  }
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= std::uint32_t{file[offset + i]} << (8 * i);
  std::size_t available = file.size() - offset - 4;
  if (length > available) {
    throw FormatError(fmt::format("the length field says {} compressed bytes, the file has {}",
                                  length, available));
  }
  dcl::Status status = dcl::Status::kOk;
  std::vector<std::uint8_t> out = dcl::ExplodeBuffer(file.subspan(offset + 4, length), &status);
  if (status != dcl::Status::kOk) {
    throw FormatError(fmt::format("compressed stream is damaged ({})", dcl::StatusMessage(status)));
  }
  return out;
}

}  // namespace cmod
