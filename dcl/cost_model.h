// Exact bit costs of tokens for one literal coding and dictionary size. The format's codes
// are fixed, so these are the true sizes, not estimates.
#pragma once

#include <array>
#include <cstdint>

#include "dcl/code_tables.h"
#include "dcl/format.h"

namespace dcl {

// Bits of the flag, length code and extra bits of a copy of each length 0..519.
inline constexpr std::array<std::uint8_t, kEndMarkerLength + 1> kCopyLengthCost = [] {
  std::array<std::uint8_t, kEndMarkerLength + 1> cost{};
  for (unsigned len = kMinCopy; len <= kEndMarkerLength; ++len) {
    const unsigned sym = LengthSymbol(len);
    cost[len] = static_cast<std::uint8_t>(1 + kLengthCodeLengths[sym] + kLengthExtraBits[sym]);
  }
  return cost;
}();

struct CostModel {
  CostModel(LiteralCoding coding, unsigned dictBitsIn) : dictBits(dictBitsIn) {
    window = DictSizeFromBits(dictBits);
    for (unsigned b = 0; b < 256; ++b) {
      literal[b] = static_cast<std::uint8_t>(
          1 + (coding == LiteralCoding::kBinary ? 8u : unsigned{kLiteralCodeLengths[b]}));
    }
    for (unsigned d = 1; d <= kMaxWindow; ++d) {
      distance[d] =
          static_cast<std::uint8_t>(kDistanceCodeLengths[((d - 1) >> dictBits) & 63] + dictBits);
    }
    for (unsigned d = 1; d <= kMaxShortDistance; ++d) {
      shortDistance[d] = static_cast<std::uint8_t>(
          kDistanceCodeLengths[(d - 1) >> kShortCopyLowBits] + kShortCopyLowBits);
    }
  }

  // Bits of a copy of `length` (>= 3) at `dist` (<= window).
  std::uint32_t copy(unsigned length, unsigned dist) const {
    return kCopyLengthCost[length] + distance[dist];
  }

  unsigned dictBits;
  unsigned window;
  std::array<std::uint8_t, 256> literal{};                          // flag + literal
  std::array<std::uint8_t, kMaxWindow + 1> distance{};              // copies of length >= 3
  std::array<std::uint8_t, kMaxShortDistance + 1> shortDistance{};  // copies of length 2
};

}  // namespace dcl
