// What the dcl tool does with one file (or standard input/output).
#pragma once

#include <optional>
#include <string>

#include "dcl/implode.h"

namespace dcl::tool {

struct Settings {
  bool decompress = false;
  bool test = false;        // decompress, check, write nothing
  bool to_stdout = false;
  bool keep = false;
  bool force = false;
  bool verbose = false;
  ImplodeOptions implode;
};

inline constexpr const char* kSuffix = ".pk";

// Each throws ToolError with a message naming the file. "-" means standard input.
void CompressFile(const std::string& path, const Settings& settings);
void DecompressFile(const std::string& path, const Settings& settings);

}  // namespace dcl::tool
