// ParseModule on any expanded data, fed in the decompressor's 4096-byte blocks as the loader
// feeds it: a finished parse gives a record that holds together, an unfinished one leaves only
// blocks the loader knows how to give back; no read or write outside them.
#include <cstdint>

#include "fuzz/dos_sandbox.h"
#include "fuzz/module_checks.h"
#include "fuzz/module_feed.h"
#include "music/module.h"
#include "music/module_stream.h"
#include "runtime/heap.h"
#include "runtime/system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DosSandbox sandbox;
  const std::uint32_t heapAtStart = rt::MemAvail();
  try {
    fuzz::ParseInBlocks(data, size);
    if (ModuleParsed) fuzz::CheckModule(LoadingModule);
    FreeModuleBlocks(LoadingModule);
    fuzz::Require(rt::MemAvail() == heapAtStart, "heap not given back");
    fuzz::Require(sandbox.session().heap().blocksInUse() == 0, "blocks left allocated");
  } catch (const rt::HaltRequest& halt) {
    fuzz::Require(halt.code == 203, "the parse ended the program with another error than 203");
  }
  return 0;
}
