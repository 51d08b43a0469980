#pragma once
// Modules built in code, for the loader and the players (packed with cmod::Pack, as modpack
// does).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mod_file.h"

namespace musictest {

// A module with `channels` channels, one pattern, and sample 1 of `sampleBytes` bytes of a
// pattern that shows where each byte came from.
modfile::Module SmallModule(int channels = 4, std::size_t sampleBytes = 1000);

}  // namespace musictest
