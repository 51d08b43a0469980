#pragma once
// The listing `modpack --info` prints: title, channels, song length, orders, patterns, samples.
#include <string>

#include "tools/mod_file.h"

namespace modfile {
std::string Describe(const Module& module);
}
