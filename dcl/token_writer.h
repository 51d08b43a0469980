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
  TokenWriter(LiteralCoding coding, unsigned dict_bits, std::vector<uint8_t>& out);

  // Writes the tokens that encode `block` (their lengths add up to its size). Copies must
  // respect the format's limits; distances are not checked against the data written so far.
  void Write(std::span<const uint8_t> block, std::span<const Token> tokens);
  // Writes the end marker and pads the last byte with zero bits.
  void Finish();

 private:
  void PutCopyLength(unsigned length);

  LiteralCoding coding_;
  unsigned dict_bits_;
  BitWriter bits_;
};

}  // namespace dcl
