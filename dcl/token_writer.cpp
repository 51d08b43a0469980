/*
 * Turns tokens into bit fields and hands them to the bit writer in stream order. The constructor
 * puts out the two header bytes, write() may then run once per block, and finish() must come last
 * because it emits the end marker. Copy lengths come from a table built at compile time, so each
 * takes one lookup and one put.
 */
#include "dcl/token_writer.h"

#include <array>
#include <cassert>

#include "dcl/code_tables.h"

namespace dcl {
namespace {

struct Field {
  std::uint32_t bits;
  std::uint8_t count;
};

// Flag bit, length code and extra bits of each copy length (519 = end marker), as one field.
constexpr std::array<Field, kEndMarkerLength + 1> kCopyLengthFields = [] {
  std::array<Field, kEndMarkerLength + 1> fields{};
  for (unsigned len = kMinCopy; len <= kEndMarkerLength; ++len) {
    const unsigned sym = LengthSymbol(len);
    const Code code = kLengthCodes[sym];
    // The flag sits in bit 0, the code above it and the extra bits on top, so a single put covers
    // all three.
    const std::uint32_t bits = 1u | std::uint32_t{code.bits} << 1 |
                               std::uint32_t{len - kLengthBase[sym]} << (1 + code.length);
    fields[len] = Field{bits, static_cast<std::uint8_t>(1 + code.length + kLengthExtraBits[sym])};
  }
  return fields;
}();

}  // namespace

TokenWriter::TokenWriter(LiteralCoding coding, unsigned dictBits, std::vector<std::uint8_t>& out)
    : coding_(coding), dictBits_(dictBits), bits_(out) {
  bits_.put(static_cast<std::uint32_t>(coding), 8);
  bits_.put(dictBits, 8);
}

void TokenWriter::putCopyLength(unsigned length) {
  const Field f = kCopyLengthFields[length];
  bits_.put(f.bits, f.count);
}

void TokenWriter::write(std::span<const std::uint8_t> block, std::span<const Token> tokens) {
  std::size_t pos = 0;
  for (const Token& t : tokens) {
    if (t.length == 1) {
      const std::uint8_t b = block[pos];
      if (coding_ == LiteralCoding::kBinary) {
        // The shift leaves bit 0 clear, which marks a literal; a copy's field has it set.
        bits_.put(std::uint32_t{b} << 1, 9);
      } else {
        const Code code = kLiteralCodes[b];
        bits_.put(std::uint32_t{code.bits} << 1, 1u + code.length);
      }
    } else {
      assert(t.length >= kMinCopy && t.length <= kMaxCopy);
      putCopyLength(t.length);
      const unsigned lowBits = t.length == 2 ? kShortCopyLowBits : dictBits_;
      // Distance 300 with 6 low bits gives d = 299: the symbol is 299 >> 6 = 4 and the low bits
      // are 299 - 256 = 43.
      const unsigned d = t.distance - 1u;
      assert((d >> lowBits) < kDistanceSymbols);
      const Code code = kDistanceCodes[d >> lowBits];
      bits_.put(code.bits, code.length);
      bits_.put(d & ((1u << lowBits) - 1), lowBits);
    }
    pos += t.length;
  }
}

void TokenWriter::finish() {
  // The marker goes out as a length alone, with no distance after it.
  putCopyLength(kEndMarkerLength);
  bits_.finish();
}

}  // namespace dcl
