// Writes a stream for implode: header, literal and copy tokens, end marker, zero padding.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dcl/bit_writer.h"
#include "dcl/format.h"
#include "dcl/parser.h"

namespace dcl {

class TokenWriter {
 public:
  // Writes the header to `out`.
  TokenWriter(LiteralCoding coding, unsigned dictBits, std::vector<std::uint8_t>& out);

  // Writes the tokens that encode `block` (their lengths add up to its size). Copies must
  // respect the format's limits; distances are not checked against the data written so far.
  void write(std::span<const std::uint8_t> block, std::span<const Token> tokens);
  // Writes the end marker and pads the last byte with zero bits.
  void finish();

 private:
  void putCopyLength(unsigned length);

  LiteralCoding coding_;
  unsigned dictBits_;
  BitWriter bits_;
};

}  // namespace dcl
