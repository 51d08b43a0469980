// Bit input for explode: a 64-bit buffer filled from 2048-byte chunks that an input routine
// supplies, least significant bit of each byte first.
//
// After the input has ended the buffer is topped up with zero "padding" bits so that decoding
// can go on without checks; overrun() tells whether any of them were consumed, which means the
// stream was truncated.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dcl/explode.h"

namespace dcl {

class BitReader {
 public:
  // `chunk` must hold kReadChunk bytes.
  BitReader(ReadInputFn read, std::uint8_t* chunk) : read_(read), chunk_(chunk) {}

  // Makes sure at least 32 bits (real or padding) are buffered.
  void refill() {
    if (count_ >= 32) return;
    if (end_ - ptr_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, ptr_, 8);
      bits_ |= littleEndian(word) << count_;
      ptr_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      refillSlow();
    }
  }

  std::uint64_t peek() const { return bits_; }
  void consume(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }
  // True when more bits were consumed than the input held.
  bool overrun() const { return count_ < padding_; }
  // Number of real (not padding) bits buffered.
  unsigned realBits() const { return count_ >= padding_ ? count_ - padding_ : 0; }

  // Appends the input read but not used, from the byte after the one being read on.
  void takeRest(std::vector<std::uint8_t>& out) const {
    const unsigned real = realBits();
    std::uint64_t bits = bits_ >> (real % 8);
    for (unsigned i = 0; i < real / 8; ++i, bits >>= 8)
      out.push_back(static_cast<std::uint8_t>(bits));
    out.insert(out.end(), ptr_, end_);
  }

 private:
  static std::uint64_t littleEndian(std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
  }

  void refillSlow() {
    while (count_ <= 56) {
      if (ptr_ == end_ && !fetchChunk()) {
        // Input has ended: every bit above count_ is zero; count them as padding.
        padding_ += 64 - count_;
        count_ = 64;
        return;
      }
      bits_ |= std::uint64_t{*ptr_++} << count_;
      count_ += 8;
    }
  }

  bool fetchChunk() {
    if (ended_) return false;
    const std::uint16_t got = std::min(read_(chunk_, kReadChunk), kReadChunk);
    if (got == 0) {
      ended_ = true;
      return false;
    }
    ptr_ = chunk_;
    end_ = chunk_ + got;
    return true;
  }

  ReadInputFn read_;
  std::uint8_t* chunk_;
  const std::uint8_t* ptr_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;    // buffered bits, padding included
  unsigned padding_ = 0;  // zero bits added after the end of input (the top ones)
  bool ended_ = false;
};

}  // namespace dcl
