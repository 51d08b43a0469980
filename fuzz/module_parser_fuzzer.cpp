// ParseModule on any expanded data, fed in the decompressor's 4096-byte blocks as the loader
// feeds it: a finished parse gives a record that holds together, an unfinished one leaves only
// blocks the loader knows how to give back; no read or write outside them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/dos_sandbox.h"
#include "fuzz/module_checks.h"
#include "music/module.h"
#include "music/module_stream.h"
#include "runtime/heap.h"
#include "runtime/system.h"

namespace {

constexpr std::uint16_t kBlock = 4096;
constexpr std::uint32_t kFrameArea = 4096;

void Parse(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> frame(kFrameArea);  // outlives the parser that lives in it
  module_stream::ParseTask parser;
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
    const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(kBlock, size - at));
    // The block lives in a buffer of its own so that reads past it are caught.
    std::vector<std::uint8_t> block(data + at, data + at + n);
    module_stream::Feed(block.data(), n);
    if (!parser.started()) parser = ParseModule();
    at += n;
    if (parser.done() || n < kBlock) break;
  }
  fuzz::Require(!ModuleParsed || parser.done(), "ModuleParsed set by a parse that has not ended");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DosSandbox sandbox;
  const std::uint32_t heapAtStart = rt::MemAvail();
  try {
    Parse(data, size);
    if (ModuleParsed) fuzz::CheckModule(LoadingModule);
    FreeModuleBlocks(LoadingModule);
    fuzz::Require(rt::MemAvail() == heapAtStart, "heap not given back");
    fuzz::Require(sandbox.session().heap().blocksInUse() == 0, "blocks left allocated");
  } catch (const rt::HaltRequest& halt) {
    fuzz::Require(halt.code == 203, "the parse ended the program with another error than 203");
  }
  return 0;
}
