// Status words returned by Explode.
#pragma once

#include <cstdint>

namespace dcl {

enum class Status : std::uint16_t {
  kOk = 0,           // the stream ended with the end marker
  kBadHeader = 1,    // literal coding not 0/1, or dictionary bits not 4, 5 or 6
  kBadDistance = 2,  // a copy reaches before the first byte of output
  kTruncated = 3,    // the input ended before the end marker (or before the header)
};

// "truncated stream", "bad header", ... (lower case, for messages like "dcl: x.pk: ...").
const char* StatusMessage(Status status);

}  // namespace dcl
