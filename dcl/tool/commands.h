// What the dcl tool does with one file (or standard input/output).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "dcl/implode.h"

namespace dcl::tool {

struct Settings {
  bool decompress = false;
  bool test = false;  // decompress, check, write nothing
  bool toStdout = false;
  bool keep = false;
  bool force = false;
  bool verbose = false;
  ImplodeOptions implode;
};

inline constexpr const char* kSuffix = ".pk";
// Inputs up to this long are compressed whole, every setting tried; longer ones as they come,
// with the setting that makes the smallest stream of this much of their beginning.
inline constexpr std::size_t kWholeInputBytes = std::size_t{4} << 20;

// Each throws ToolError with a message naming the file. "-" means standard input.
void CompressFile(const std::string& path, const Settings& settings);
// A file may hold several streams one after another; their outputs follow each other. Bytes
// after the last stream that do not begin another are reported on standard error ("decompression
// OK, trailing garbage ignored"), the output is still written, the input kept, and the result
// is false.
[[nodiscard]] bool DecompressFile(const std::string& path, const Settings& settings);

}  // namespace dcl::tool
