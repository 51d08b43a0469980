// Explode on any bytes: never out of bounds, the output contract kept (whole 4096-byte blocks,
// then one call with the rest), the same result whatever size the input arrives in, and the
// result of the slow reference decoder on every stream that decoder accepts (of the streams
// that expand to at most 64 KiB).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "dcl/explode.h"
#include "fuzz/dos_sandbox.h"
#include "tests/dcl/reference_decoder.h"

namespace {

// The output is kept as its length and a hash: streams may expand to megabytes.
struct Decoded {
  dcl::Status status = dcl::Status::kOk;
  std::uint64_t length = 0;
  std::uint64_t hash = 0xcbf29ce484222325;  // FNV-1a

  // Bookkeeping of the harness: no coverage feedback from it.
  __attribute__((no_sanitize("coverage"))) void add(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3;
    length += count;
  }
  bool operator==(const Decoded&) const = default;
};

Decoded Summary(dcl::Status status, const std::vector<std::uint8_t>& output) {
  Decoded d;
  d.status = status;
  d.add(output.data(), output.size());
  return d;
}

// Input in pieces of at most `piece` bytes, fewer than asked for: the contract allows it.
Decoded Decode(std::span<const std::uint8_t> in, std::size_t piece) {
  Decoded d;
  std::size_t offset = 0;
  bool ended = false, finalWrite = false;
  d.status = dcl::Explode(
      [&](std::uint8_t* buf, std::uint16_t wanted) -> std::uint16_t {
        fuzz::Require(!ended, "input asked for again after it ended");
        fuzz::Require(wanted == dcl::kReadChunk, "input asked for in another size");
        const std::size_t n = std::min({piece, std::size_t{wanted}, in.size() - offset});
        if (n != 0) std::memcpy(buf, in.data() + offset, n);
        offset += n;
        ended = n == 0;
        return static_cast<std::uint16_t>(n);
      },
      [&](const std::uint8_t* buf, std::uint16_t count) {
        fuzz::Require(!finalWrite, "output after the final call");
        fuzz::Require(count <= dcl::kWriteBlock, "output block too large");
        finalWrite = count != dcl::kWriteBlock;
        d.add(buf, count);
      });
  // A stream of whole blocks ends with a call of 0 bytes, so the last call is always short.
  fuzz::Require(finalWrite, "no final output call");
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> in(data, size);
  const Decoded whole = Decode(in, dcl::kReadChunk);

  fuzz::Require(Decode(in, size % 97 + 1) == whole, "the result depends on how the input is cut");

  // The whole output in memory, and the reference that reads one bit at a time, only for
  // outputs small enough to keep the pace.
  if (whole.length > 65536) return 0;
  dcl::Status status;
  const std::vector<std::uint8_t> buffered = dcl::ExplodeBuffer(in, &status);
  fuzz::Require(Summary(status, buffered) == whole, "ExplodeBuffer differs from Explode");
  const dcl_test::StreamReport reference = dcl_test::DecodeReference(in);
  if (reference.ok) {
    fuzz::Require(whole.status == dcl::Status::kOk, "a valid stream is rejected");
    fuzz::Require(Summary(dcl::Status::kOk, reference.output) == whole,
                  "output differs from the reference decoder");
  }
  return 0;
}
