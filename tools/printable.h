#pragma once
// Bytes from a file, fit to print on a terminal: printable ASCII as it is, everything else (and
// the quote and backslash, so that the text reads back unambiguously) as \xNN.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace modfile {

std::string Printable(std::span<const std::uint8_t> bytes);
std::string Printable(std::string_view text);

}  // namespace modfile
