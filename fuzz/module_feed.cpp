/*
 * Runs one module parse over a byte buffer cut into blocks, stopping when the parser is done or a
 * short block has been fed.
 */
#include "fuzz/module_feed.h"

#include <algorithm>
#include <vector>

#include "fuzz/dos_sandbox.h"
#include "music/module.h"
#include "music/module_stream.h"

namespace fuzz {

namespace {
constexpr std::uint16_t kBlock = 4096;
constexpr std::uint32_t kFrameArea = 4096;
}  // namespace

void ParseInBlocks(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> frame(kFrameArea);  // outlives the parser that lives in it
  module_stream::ParseTask parser;
  // Also runs when a halt exception leaves the loop; the parser goes first, while the frame area
  // it lives in is still registered.
  struct Cleanup {
    module_stream::ParseTask& parser;
    ~Cleanup() {
      parser.reset();
      module_stream::SetFrameArea(nullptr, 0);
    }
  } cleanup{parser};
  module_stream::ResetStream();
  module_stream::SetFrameArea(frame.data(), frame.size());
  ModuleParsed = 0;
  std::size_t at = 0;
  for (;;) {
    // Size 5000 gives blocks of 4096 and 904; size 8192 gives two full ones, then an empty one
    // that ends the loop.
    const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(kBlock, size - at));
    std::vector<std::uint8_t> block(data + at, data + at + n);
    module_stream::Feed(block.data(), n);
    if (!parser.started()) parser = ParseModule();
    at += n;
    if (parser.done() || n < kBlock) break;
  }
  Require(!ModuleParsed || parser.done(), "ModuleParsed set by a parse that has not ended");
}

}  // namespace fuzz
