// Decoding a file that holds DCL streams one after another (as `dcl -c a b > ab.pk` makes).
#pragma once

#include <cstdint>
#include <cstdio>

#include "dcl/explode.h"

namespace dcl::tool {

struct StreamsResult {
  Status status = Status::kOk;   // of the first stream that failed, else kOk
  bool trailingGarbage = false;  // bytes after the last stream that do not begin another
  bool readFailed = false;
  std::uint64_t inBytes = 0;  // read from `in`
};

// Decodes every stream in `in`, one after another, handing all output to `write`. After a
// stream, what follows is decoded as the next stream when it begins with a stream header; any
// other bytes end the decoding and are reported as trailing garbage.
StreamsResult ExplodeStreams(std::FILE* in, WriteOutputFn write);

}  // namespace dcl::tool
