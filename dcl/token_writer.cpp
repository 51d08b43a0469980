#include "dcl/token_writer.h"

#include <array>
#include <cassert>

#include "dcl/code_tables.h"

namespace dcl {
namespace {

struct Field {
  uint32_t bits;
  uint8_t count;
};

// Flag bit, length code and extra bits of each copy length (519 = end marker), as one field.
constexpr std::array<Field, kEndMarkerLength + 1> kCopyLengthFields = [] {
  std::array<Field, kEndMarkerLength + 1> fields{};
  for (unsigned len = kMinCopy; len <= kEndMarkerLength; ++len) {
    const unsigned sym = LengthSymbol(len);
    const Code code = kLengthCodes[sym];
    const uint32_t bits = 1u | uint32_t{code.bits} << 1 |
                          uint32_t{len - kLengthBase[sym]} << (1 + code.length);
    fields[len] = Field{bits, static_cast<uint8_t>(1 + code.length + kLengthExtraBits[sym])};
  }
  return fields;
}();

}  // namespace

TokenWriter::TokenWriter(LiteralCoding coding, unsigned dict_bits, std::vector<uint8_t>& out)
    : coding_(coding), dict_bits_(dict_bits), bits_(out) {
  bits_.Put(static_cast<uint32_t>(coding), 8);
  bits_.Put(dict_bits, 8);
}

void TokenWriter::PutCopyLength(unsigned length) {
  const Field f = kCopyLengthFields[length];
  bits_.Put(f.bits, f.count);
}

void TokenWriter::Write(std::span<const uint8_t> block, std::span<const Token> tokens) {
  size_t pos = 0;
  for (const Token& t : tokens) {
    if (t.length == 1) {
      const uint8_t b = block[pos];
      if (coding_ == LiteralCoding::kBinary) {
        bits_.Put(uint32_t{b} << 1, 9);
      } else {
        const Code code = kLiteralCodes[b];
        bits_.Put(uint32_t{code.bits} << 1, 1u + code.length);
      }
    } else {
      assert(t.length >= kMinCopy && t.length <= kMaxCopy);
      PutCopyLength(t.length);
      const unsigned low_bits = t.length == 2 ? kShortCopyLowBits : dict_bits_;
      const unsigned d = t.distance - 1u;
      assert((d >> low_bits) < kDistanceSymbols);
      const Code code = kDistanceCodes[d >> low_bits];
      bits_.Put(code.bits, code.length);
      bits_.Put(d & ((1u << low_bits) - 1), low_bits);
    }
    pos += t.length;
  }
}

void TokenWriter::Finish() {
  PutCopyLength(kEndMarkerLength);
  bits_.Finish();
}

}  // namespace dcl
