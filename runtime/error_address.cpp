#include "runtime/error_address.h"

#include <cstdint>

namespace rt {

std::string ErrorAddress(const std::source_location& where) {
  // A 16-bit hash of the file name stands for the code segment, the line for the offset.
  std::uint32_t h = 2166136261u;
  for (const char* p = where.file_name(); *p; ++p) {
    h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  }
  std::string text = "0000:0000";
  auto hex = [&](std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) text[at + 3 - i] = "0123456789ABCDEF"[(v >> (4 * i)) & 15];
  };
  hex(0, (h ^ (h >> 16)) & 0xFFFF);
  hex(5, where.line() & 0xFFFF);
  return text;
}

}  // namespace rt
