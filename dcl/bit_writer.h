// Bit output for implode: fields go into the byte stream least significant bit first.
#pragma once

#include <cstdint>
#include <vector>

namespace dcl {

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Appends the low `count` bits of `bits` (count <= 32), bit 0 first.
  void put(std::uint32_t bits, unsigned count) {
    acc_ |= std::uint64_t{bits} << count_;
    count_ += count;
    if (count_ >= 32) {
      for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(acc_ >> (8 * i)));
      acc_ >>= 32;
      count_ -= 32;
    }
  }

  // Writes out the buffered bits, padding the last byte with zero bits.
  void finish() {
    while (count_ > 0) {
      out_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
  }

  // Bits written so far (buffered included).
  std::uint64_t bitCount() const { return out_.size() * std::uint64_t{8} + count_; }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t acc_ = 0;
  unsigned count_ = 0;
};

}  // namespace dcl
