/*
 * Counts every recorded access by kind, but lists and reports just the first of each distinct kind
 * and detail. A set decides whether a pair is new, while a vector keeps the order of arrival;
 * clear() empties both, so a pair seen before is reported again.
 */
#include "pc/core/unimplemented_accesses.h"

#include <cstdio>
#include <numeric>

namespace pc {

std::string UnimplementedAccesses::Access::text() const {
  return std::string(KindName(kind)) + " " + detail;
}

void UnimplementedAccesses::record(UnimplementedKind kind, std::string detail) {
  ++counts_[static_cast<std::size_t>(kind)];
  // The set takes a copy of the detail, since the next line moves the string away.
  if (!seen_.emplace(kind, detail).second) return;
  firsts_.push_back({kind, std::move(detail)});
  if (sink_) sink_(firsts_.back());
}

std::uint64_t UnimplementedAccesses::total() const {
  return std::accumulate(counts_.begin(), counts_.end(), std::uint64_t{0});
}

void UnimplementedAccesses::clear() {
  counts_ = {};
  firsts_.clear();
  seen_.clear();
}

const char* UnimplementedAccesses::KindName(UnimplementedKind kind) {
  switch (kind) {
    case UnimplementedKind::kPort:
      return "port";
    case UnimplementedKind::kDspCommand:
      return "DSP command";
    case UnimplementedKind::kWavetableRegister:
      return "wavetable register";
    case UnimplementedKind::kVgaRegister:
      return "VGA register";
    case UnimplementedKind::kDosFunction:
      return "int 21h function";
    case UnimplementedKind::kVideoBiosFunction:
      return "int 10h function";
    case UnimplementedKind::kMouseFunction:
      return "int 33h function";
  }
  return "?";
}

std::string UnimplementedAccesses::Hex(unsigned value, int digits) {
  char text[16];
  // The digit count is a minimum: with 3, 20h gives 0x020 and 1234h still gives 0x1234.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace pc
