#include "runtime/error_address.h"

#include <fmt/format.h>

#include <cstdint>

namespace rt {

std::string ErrorAddress(const std::source_location& where) {
  // A 16-bit hash of the file name stands for the code segment, the line for the offset.
  std::uint32_t h = 2166136261u;
  for (const char* p = where.file_name(); *p; ++p) {
    h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  }
  return fmt::format("{:04X}:{:04X}", (h ^ (h >> 16)) & 0xFFFF, where.line() & 0xFFFF);
}

}  // namespace rt
