#pragma once
// Expanded module data given to ParseModule the way the loader gives it: in the decompressor's
// 4096-byte blocks, each in a buffer of its own so that a read past one is caught.
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Parses `data` into LoadingModule; ModuleParsed says whether the parse finished. What the
// parse allocated stays for the caller (FreeModuleBlocks gives it back).
void ParseInBlocks(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
