#pragma once
// The formats the host writes, checked against the names asked for: a name ending in .mp3
// would otherwise hold WAV data. Standard output, devices and FIFOs take any name.
#include <initializer_list>
#include <string>
#include <string_view>

namespace host {

// Empty when `path` may receive the format; else what is wrong, naming the extensions
// (e.g. "'x.mp3' is not .wav or .flac, the formats written").
std::string WrongExtension(const std::string& path, std::initializer_list<std::string_view> ok);

}  // namespace host
