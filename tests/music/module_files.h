#pragma once
// Modules built in code and written as compressed module files for the loader.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mod_file.h"

namespace musictest {

// A module with `channels` channels, one pattern, and sample 1 of `sampleBytes` bytes of a
// pattern that shows where each byte came from.
modfile::Module SmallModule(int channels = 4, std::size_t sampleBytes = 1000);

// A compressed module: 32-bit length and the DCL stream of `expanded`.
std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& expanded);

}  // namespace musictest
