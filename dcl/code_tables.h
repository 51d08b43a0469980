// The three prefix codes of the format (length, distance, literal), built at compile time
// from their code lengths: canonical values, every bit inverted (see dcl-format.md).
//
// Codes are stored the way they go into the stream: bit 0 of `bits` is the first bit read.
// Decode tables are indexed by the next kBits stream bits (first bit in bit 0); each entry
// holds the symbol (low 8 bits) and its code length (high 8 bits).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dcl/format.h"

namespace dcl {

struct Code {
  std::uint16_t bits;   // stream order, first bit in bit 0
  std::uint8_t length;  // number of bits
};

namespace detail {

constexpr unsigned ReverseBits(unsigned value, unsigned count) {
  unsigned out = 0;
  for (unsigned i = 0; i < count; ++i) out |= ((value >> i) & 1u) << (count - 1 - i);
  return out;
}

}  // namespace detail

template <std::size_t N>
constexpr std::array<Code, N> BuildCodes(const std::array<std::uint8_t, N>& lengths) {
  std::array<Code, N> codes{};
  unsigned value = 0;
  unsigned previousLength = 0;
  bool first = true;
  for (unsigned len = 1; len <= 16; ++len) {
    for (std::size_t sym = 0; sym < N; ++sym) {
      if (lengths[sym] != len) continue;
      if (first) {
        value = 0;
        first = false;
      } else {
        value = (value + 1) << (len - previousLength);
      }
      previousLength = len;
      const unsigned inverted = ~value & ((1u << len) - 1);  // MSB = first bit in stream
      codes[sym] = Code{static_cast<std::uint16_t>(detail::ReverseBits(inverted, len)),
                        static_cast<std::uint8_t>(len)};
    }
  }
  return codes;
}

// True when the code lengths describe a complete prefix code within kBits.
template <std::size_t N>
constexpr bool IsCompleteCode(const std::array<std::uint8_t, N>& lengths, unsigned bits) {
  unsigned long long sum = 0;
  for (std::uint8_t len : lengths) {
    if (len == 0 || len > bits) return false;
    sum += 1ull << (bits - len);
  }
  return sum == (1ull << bits);
}

template <unsigned kBits, std::size_t N>
constexpr std::array<std::uint16_t, (std::size_t{1} << kBits)> BuildDecodeTable(
    const std::array<Code, N>& codes) {
  static_assert(N <= 256);
  std::array<std::uint16_t, (std::size_t{1} << kBits)> table{};
  for (std::size_t sym = 0; sym < N; ++sym) {
    const unsigned len = codes[sym].length;
    for (unsigned idx = codes[sym].bits; idx < (1u << kBits); idx += 1u << len) {
      table[idx] = static_cast<std::uint16_t>((len << 8) | sym);
    }
  }
  return table;
}

static_assert(IsCompleteCode(kLengthCodeLengths, kMaxLengthCodeBits));
static_assert(IsCompleteCode(kDistanceCodeLengths, kMaxDistanceCodeBits));
static_assert(IsCompleteCode(kLiteralCodeLengths, kMaxLiteralCodeBits));

inline constexpr std::array<Code, kLengthSymbols> kLengthCodes = BuildCodes(kLengthCodeLengths);
inline constexpr std::array<Code, kDistanceSymbols> kDistanceCodes =
    BuildCodes(kDistanceCodeLengths);
inline constexpr std::array<Code, kLiteralSymbols> kLiteralCodes = BuildCodes(kLiteralCodeLengths);

// Checks against the examples in the format notes ("11" is stream order; bit 0 = first bit).
static_assert(kLengthCodes[0].bits == 0b11 && kLengthCodes[0].length == 2);
static_assert(kLengthCodes[1].bits == 0b101 && kLengthCodes[1].length == 3);         // "101"
static_assert(kLengthCodes[2].bits == 0b001 && kLengthCodes[2].length == 3);         // "100"
static_assert(kLengthCodes[15].bits == 0 && kLengthCodes[15].length == 7);           // "0000000"
static_assert(kDistanceCodes[1].bits == 0b1101 && kDistanceCodes[1].length == 4);    // "1011"
static_assert(kDistanceCodes[7].bits == 0b111110 && kDistanceCodes[7].length == 6);  // "011111"

}  // namespace dcl
