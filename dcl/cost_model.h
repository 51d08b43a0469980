// Exact bit costs of tokens for one literal coding and dictionary size. The format's codes
// are fixed, so these are the true sizes, not estimates.
#pragma once

#include <array>
#include <cstdint>

#include "dcl/code_tables.h"
#include "dcl/format.h"

namespace dcl {

// Bits of the flag, length code and extra bits of a copy of each length 0..519.
inline constexpr std::array<uint8_t, kEndMarkerLength + 1> kCopyLengthCost = [] {
  std::array<uint8_t, kEndMarkerLength + 1> cost{};
  for (unsigned len = kMinCopy; len <= kEndMarkerLength; ++len) {
    const unsigned sym = LengthSymbol(len);
    cost[len] = static_cast<uint8_t>(1 + kLengthCodeLengths[sym] + kLengthExtraBits[sym]);
  }
  return cost;
}();

struct CostModel {
  CostModel(LiteralCoding coding, unsigned dict_bits_in) : dict_bits(dict_bits_in) {
    window = DictSizeFromBits(dict_bits);
    for (unsigned b = 0; b < 256; ++b) {
      literal[b] = static_cast<uint8_t>(
          1 + (coding == LiteralCoding::kBinary ? 8u : unsigned{kLiteralCodeLengths[b]}));
    }
    for (unsigned d = 1; d <= kMaxWindow; ++d) {
      distance[d] = static_cast<uint8_t>(kDistanceCodeLengths[((d - 1) >> dict_bits) & 63] +
                                         dict_bits);
    }
    for (unsigned d = 1; d <= kMaxShortDistance; ++d) {
      short_distance[d] =
          static_cast<uint8_t>(kDistanceCodeLengths[(d - 1) >> kShortCopyLowBits] +
                               kShortCopyLowBits);
    }
  }

  // Bits of a copy of `length` (>= 3) at `dist` (<= window).
  uint32_t Copy(unsigned length, unsigned dist) const {
    return kCopyLengthCost[length] + distance[dist];
  }

  unsigned dict_bits;
  unsigned window;
  std::array<uint8_t, 256> literal{};                      // flag + literal
  std::array<uint8_t, kMaxWindow + 1> distance{};          // copies of length >= 3
  std::array<uint8_t, kMaxShortDistance + 1> short_distance{};  // copies of length 2
};

}  // namespace dcl
