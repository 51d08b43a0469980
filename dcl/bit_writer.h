// Bit output for implode: fields go into the byte stream least significant bit first.
#pragma once

#include <cstdint>
#include <vector>

namespace dcl {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Appends the low `count` bits of `bits` (count <= 32), bit 0 first.
  void Put(uint32_t bits, unsigned count) {
    acc_ |= uint64_t{bits} << count_;
    count_ += count;
    if (count_ >= 32) {
      for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(acc_ >> (8 * i)));
      acc_ >>= 32;
      count_ -= 32;
    }
  }

  // Writes out the buffered bits, padding the last byte with zero bits.
  void Finish() {
    while (count_ > 0) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
  }

  // Bits written so far (buffered included).
  uint64_t BitCount() const { return out_.size() * uint64_t{8} + count_; }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  unsigned count_ = 0;
};

}  // namespace dcl
