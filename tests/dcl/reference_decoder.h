// A slow, independent decoder written straight from dcl-format.md: reads one bit at a time,
// builds the codes itself, and checks everything an encoder must respect (copy lengths,
// length-2 distances, window, distances within the output so far, end marker, zero padding,
// no bytes after the stream). Used to check the encoder, not as a second explode.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dcl_test {

struct StreamReport {
  bool ok = false;
  std::string error;  // what was wrong, when !ok
  unsigned coding = 0;
  unsigned dictBits = 0;
  std::vector<std::uint8_t> output;
  std::size_t literals = 0;
  std::size_t copies = 0;
  unsigned maxLength = 0;
  unsigned maxDistance = 0;
  unsigned maxShortDistance = 0;  // of length-2 copies
};

StreamReport DecodeReference(std::span<const std::uint8_t> stream);

}  // namespace dcl_test
