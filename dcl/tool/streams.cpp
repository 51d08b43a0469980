#include "dcl/tool/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dcl/format.h"

namespace dcl::tool {
namespace {

// Whether `bytes` begin as a stream does: literal coding 0 or 1, dictionary bits 4 to 6.
bool BeginsStream(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] <= 1 && bytes[1] >= kMinDictBits && bytes[1] <= kMaxDictBits;
}

}  // namespace

StreamsResult ExplodeStreams(std::FILE* in, WriteOutputFn write) {
  StreamsResult result;
  const auto work = std::make_unique_for_overwrite<ExplodeWork>();
  // Input read from `in` but not yet handed to the decoder.
  std::vector<std::uint8_t> pending;
  std::size_t taken = 0;
  const auto readFile = [&](std::uint8_t* buf, std::size_t wanted) -> std::size_t {
    if (result.readFailed) return 0;
    const std::size_t n = std::fread(buf, 1, wanted, in);
    if (n < wanted && std::ferror(in)) result.readFailed = true;
    result.inBytes += n;
    return n;
  };
  const auto read = [&](std::uint8_t* buf, std::uint16_t wanted) -> std::uint16_t {
    if (taken < pending.size()) {
      const std::size_t n = std::min<std::size_t>(wanted, pending.size() - taken);
      std::memcpy(buf, pending.data() + taken, n);
      taken += n;
      return static_cast<std::uint16_t>(n);
    }
    return static_cast<std::uint16_t>(readFile(buf, wanted));
  };

  for (;;) {
    std::vector<std::uint8_t> rest;
    result.status = Explode(read, write, *work, rest);
    if (result.status != Status::kOk || result.readFailed) return result;
    // What follows the stream: what the decoder read past its end, then what it never took.
    rest.insert(rest.end(), pending.begin() + static_cast<std::ptrdiff_t>(taken), pending.end());
    pending = std::move(rest);
    taken = 0;
    while (pending.size() < 2) {
      std::uint8_t byte;
      if (readFile(&byte, 1) == 0) break;
      pending.push_back(byte);
    }
    if (result.readFailed || pending.empty()) return result;
    if (!BeginsStream(pending)) {
      result.trailingGarbage = true;
      return result;
    }
  }
}

}  // namespace dcl::tool
