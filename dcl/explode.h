// Explode: decompression of DCL streams.
//
// The call contract the toolkit's loaders rely on:
//   - input is asked for with read(buf, 2048); the routine returns how many bytes it put in buf
//     (at most the number asked for; more is ignored), 0 meaning the input has ended. After a 0
//     it is not asked again.
//   - output goes to write(buf, 4096) in blocks of exactly 4096 bytes, then exactly once more
//     at the end with the rest (0..4095 bytes). That final call is made on every return,
//     also on an error, with what was decoded before the bad or missing token.
//   - the buffer passed to write is only valid during the call; write may do anything
//     (including suspending a coroutine) as long as it returns eventually.
// No input can make Explode read or write out of bounds or loop forever.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dcl/function_ref.h"
#include "dcl/status.h"

namespace dcl {

inline constexpr std::uint16_t kReadChunk = 2048;
inline constexpr std::uint16_t kWriteBlock = 4096;

using ReadInputFn = FunctionRef<std::uint16_t(std::uint8_t* buf, std::uint16_t wanted)>;
using WriteOutputFn = FunctionRef<void(const std::uint8_t* buf, std::uint16_t count)>;

// Work area: the output window and the input buffer (the decoding tables are constant and
// shared). About 11 KiB; reusable from call to call, one call at a time.
struct ExplodeWork {
  static constexpr std::size_t kWindowBytes = 4096;
  static constexpr std::size_t kSlack = 1024;  // a copy may overrun the block end by up to 518 + 7
  alignas(64) std::uint8_t window[kWindowBytes + kWriteBlock + kSlack];
  alignas(64) std::uint8_t input[kReadChunk + 16];
};

// Decodes one stream. Allocates its work area on the heap.
Status Explode(ReadInputFn read, WriteOutputFn write);
// Decodes one stream in a caller-provided work area.
Status Explode(ReadInputFn read, WriteOutputFn write, ExplodeWork& work);
// Decodes one stream and, when it ended well, appends to `rest` the input that was read past its
// end (from the byte after the one holding the end marker's last bit): where whatever follows
// the stream begins.
Status Explode(ReadInputFn read, WriteOutputFn write, ExplodeWork& work,
               std::vector<std::uint8_t>& rest);

// Convenience for tools and tests: decodes a whole stream held in memory. On an error the
// result holds what was decoded before it.
std::vector<std::uint8_t> ExplodeBuffer(std::span<const std::uint8_t> in, Status* status = nullptr);

}  // namespace dcl
