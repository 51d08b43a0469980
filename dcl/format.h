// Constants of the DCL ("implode") stream format, as described in shared/dcl-format.md.
#pragma once

#include <array>
#include <cstdint>

namespace dcl {

// Header byte 0.
enum class LiteralCoding : std::uint8_t {
  // The values are the header byte itself: Explode compares the raw byte with 0 and rejects
  // anything above 1, so they cannot be renumbered.
  kBinary = 0,  // literals are plain 8-bit fields
  kAscii = 1,   // literals use the literal code
};

// Header byte 1: dictionary bits k, for a window of 64 << k bytes.
inline constexpr unsigned kMinDictBits = 4;
inline constexpr unsigned kMaxDictBits = 6;
inline constexpr unsigned kMaxWindow = 64u << kMaxDictBits;  // 4096

// Gives 1024, 2048 and 4096 for 4, 5 and 6. The range is not checked here.
constexpr unsigned DictSizeFromBits(unsigned bits) {
  return 64u << bits;
}
// Returns 0 for a size that is not 1024, 2048 or 4096.
constexpr unsigned DictBitsFromSize(unsigned size) {
  // 0 can stand for failure because it lies below kMinDictBits; Implode turns it into an
  // exception.
  return size == 1024 ? 4 : size == 2048 ? 5 : size == 4096 ? 6 : 0;
}

inline constexpr unsigned kMinCopy = 2;
inline constexpr unsigned kMaxCopy = 518;
// One more than the longest copy, so the length code can carry it without clashing with a real
// length.
inline constexpr unsigned kEndMarkerLength = 519;
// A length-2 copy has 2 low distance bits, so it reaches at most 64 << 2 = 256 bytes back.
inline constexpr unsigned kShortCopyLowBits = 2;
// CostModel looks up symbol (d - 1) >> 2 for these distances; d = 256 gives 63, the last one.
inline constexpr unsigned kMaxShortDistance = 256;

inline constexpr unsigned kLengthSymbols = 16;
inline constexpr unsigned kDistanceSymbols = 64;
inline constexpr unsigned kLiteralSymbols = 256;

// These three must match the longest entry of their tables below. They also size the decode
// tables: 128, 256 and 8192 entries.
inline constexpr unsigned kMaxLengthCodeBits = 7;
inline constexpr unsigned kMaxDistanceCodeBits = 8;
inline constexpr unsigned kMaxLiteralCodeBits = 13;

// Codes are assigned by rising length and, within a length, by symbol order, so moving an entry
// changes the codes of others.
inline constexpr std::array<std::uint8_t, kLengthSymbols> kLengthCodeLengths = {
    2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
// Not in ascending order: symbol 0, with the shortest code, is length 3, and symbol 1 is length 2.
inline constexpr std::array<std::uint16_t, kLengthSymbols> kLengthBase = {
    3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
// Each symbol covers 1 << extra lengths from its base without gaps: symbol 12 covers 40 to 71, and
// symbol 13 starts at 72.
inline constexpr std::array<std::uint8_t, kLengthSymbols> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// Indexed by the high bits of distance - 1, so near copies are cheaper: symbol 0 takes 2 bits,
// symbols 48 to 63 take 8.
inline constexpr std::array<std::uint8_t, kDistanceSymbols> kDistanceCodeLengths = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6,  //
    6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  //
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  //
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Indexed by byte value. A space takes 4 bits and 'e' 5, but bytes 0x80 to 0xAF take 13, against 8
// as plain literals.
inline constexpr std::array<std::uint8_t, kLiteralSymbols> kLiteralCodeLengths = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  //
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   //
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  //
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   //
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   //
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   //
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  //
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  //
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  //
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  //
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  //
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};

// Length symbol of a copy length 2..519.
constexpr unsigned LengthSymbol(unsigned length) {
  unsigned sym = 0;
  for (unsigned s = 0; s < kLengthSymbols; ++s) {
    // The ranges do not overlap, so at most one symbol matches: 100 falls in 72 to 135, symbol 13.
    // A length outside 2..519 matches none and returns 0, the symbol of length 3.
    if (length >= kLengthBase[s] && length < kLengthBase[s] + (1u << kLengthExtraBits[s])) sym = s;
  }
  return sym;
}

}  // namespace dcl
