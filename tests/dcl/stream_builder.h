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
  StreamBuilder(unsigned coding, unsigned dictBits)
      : coding_(coding), dictBits_(dictBits), bits_(out_) {
    bits_.put(coding, 8);
    bits_.put(dictBits, 8);
  }

  StreamBuilder& literal(std::uint8_t b) {
    bits_.put(0, 1);
    if (coding_ == 0) {
      bits_.put(b, 8);
    } else {
      bits_.put(dcl::kLiteralCodes[b].bits, dcl::kLiteralCodes[b].length);
    }
    return *this;
  }
  StreamBuilder& literals(const char* s) {
    while (*s != 0) literal(static_cast<std::uint8_t>(*s++));
    return *this;
  }
  // length 2..519 (519 = the end marker, which takes no distance).
  StreamBuilder& copy(unsigned length, unsigned distance) {
    bits_.put(1, 1);
    const unsigned sym = dcl::LengthSymbol(length);
    bits_.put(dcl::kLengthCodes[sym].bits, dcl::kLengthCodes[sym].length);
    bits_.put(length - dcl::kLengthBase[sym], dcl::kLengthExtraBits[sym]);
    if (length == dcl::kEndMarkerLength) return *this;
    const unsigned j = length == 2 ? 2 : dictBits_;
    const unsigned d = distance - 1;
    bits_.put(dcl::kDistanceCodes[(d >> j) & 63].bits, dcl::kDistanceCodes[(d >> j) & 63].length);
    bits_.put(d & ((1u << j) - 1), j);
    return *this;
  }
  std::vector<std::uint8_t> finish() {
    copy(dcl::kEndMarkerLength, 0);
    return finishWithoutEndMarker();
  }
  // Pads the last byte with zero bits; no end marker.
  std::vector<std::uint8_t> finishWithoutEndMarker() {
    bits_.finish();
    return out_;
  }

 private:
  unsigned coding_;
  unsigned dictBits_;
  std::vector<std::uint8_t> out_;
  dcl::BitWriter bits_;
};

}  // namespace dcl_test
