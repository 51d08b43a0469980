#include "dcl/tool/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dcl/format.h"

namespace dcl::tool {
namespace {

// Whether `bytes` begin as a stream does: literal coding 0 or 1, dictionary bits 4 to 6.
bool BeginsStream(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] <= 1 && bytes[1] >= kMinDictBits && bytes[1] <= kMaxDictBits;
}

}  // namespace

StreamsResult ExplodeStreams(std::FILE* in, WriteOutputFn write) {
  StreamsResult result;
  const auto work = std::make_unique_for_overwrite<ExplodeWork>();
  // Input read from `in` but not yet handed to the decoder.
  std::vector<uint8_t> pending;
  size_t taken = 0;
  const auto read_file = [&](uint8_t* buf, size_t wanted) -> size_t {
    if (result.read_failed) return 0;
    const size_t n = std::fread(buf, 1, wanted, in);
    if (n < wanted && std::ferror(in)) result.read_failed = true;
    result.in_bytes += n;
    return n;
  };
  const auto read = [&](uint8_t* buf, uint16_t wanted) -> uint16_t {
    if (taken < pending.size()) {
      const size_t n = std::min<size_t>(wanted, pending.size() - taken);
      std::memcpy(buf, pending.data() + taken, n);
      taken += n;
      return static_cast<uint16_t>(n);
    }
    return static_cast<uint16_t>(read_file(buf, wanted));
  };

  for (;;) {
    std::vector<uint8_t> rest;
    result.status = Explode(read, write, *work, rest);
    if (result.status != Status::kOk || result.read_failed) return result;
    // What follows the stream: what the decoder read past its end, then what it never took.
    rest.insert(rest.end(), pending.begin() + static_cast<std::ptrdiff_t>(taken), pending.end());
    pending = std::move(rest);
    taken = 0;
    while (pending.size() < 2) {
      uint8_t byte;
      if (read_file(&byte, 1) == 0) break;
      pending.push_back(byte);
    }
    if (result.read_failed || pending.empty()) return result;
    if (!BeginsStream(pending)) {
      result.trailing_garbage = true;
      return result;
    }
  }
}

}  // namespace dcl::tool
