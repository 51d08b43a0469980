/*
 * Both overloads share one loop: text is first viewed as unsigned bytes, so 0xE9 compares as 233,
 * fails the ASCII test and prints as \xE9.
 */
#include "tools/printable.h"

#include <fmt/format.h>

namespace modfile {

std::string Printable(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
      out += static_cast<char>(b);
    else
      out += fmt::format("\\x{:02X}", b);
  }
  return out;
}

std::string Printable(std::string_view text) {
  return Printable(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace modfile
