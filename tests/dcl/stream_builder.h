// Hand-made streams for the error tests: literals and copies with any length and distance
// (nothing is checked), with or without the end marker.
#pragma once

#include <cstdint>
#include <vector>

#include "dcl/bit_writer.h"
#include "dcl/code_tables.h"
#include "dcl/format.h"

namespace dcl_test {

class StreamBuilder {
 public:
  StreamBuilder(unsigned coding, unsigned dict_bits)
      : coding_(coding), dict_bits_(dict_bits), bits_(out_) {
    bits_.Put(coding, 8);
    bits_.Put(dict_bits, 8);
  }

  StreamBuilder& Literal(uint8_t b) {
    bits_.Put(0, 1);
    if (coding_ == 0) {
      bits_.Put(b, 8);
    } else {
      bits_.Put(dcl::kLiteralCodes[b].bits, dcl::kLiteralCodes[b].length);
    }
    return *this;
  }
  StreamBuilder& Literals(const char* s) {
    while (*s != 0) Literal(static_cast<uint8_t>(*s++));
    return *this;
  }
  // length 2..519 (519 = the end marker, which takes no distance).
  StreamBuilder& Copy(unsigned length, unsigned distance) {
    bits_.Put(1, 1);
    const unsigned sym = dcl::LengthSymbol(length);
    bits_.Put(dcl::kLengthCodes[sym].bits, dcl::kLengthCodes[sym].length);
    bits_.Put(length - dcl::kLengthBase[sym], dcl::kLengthExtraBits[sym]);
    if (length == dcl::kEndMarkerLength) return *this;
    const unsigned j = length == 2 ? 2 : dict_bits_;
    const unsigned d = distance - 1;
    bits_.Put(dcl::kDistanceCodes[(d >> j) & 63].bits, dcl::kDistanceCodes[(d >> j) & 63].length);
    bits_.Put(d & ((1u << j) - 1), j);
    return *this;
  }
  std::vector<uint8_t> Finish() {
    Copy(dcl::kEndMarkerLength, 0);
    return FinishWithoutEndMarker();
  }
  // Pads the last byte with zero bits; no end marker.
  std::vector<uint8_t> FinishWithoutEndMarker() {
    bits_.Finish();
    return out_;
  }

 private:
  unsigned coding_;
  unsigned dict_bits_;
  std::vector<uint8_t> out_;
  dcl::BitWriter bits_;
};

}  // namespace dcl_test
