#pragma once
// The address "Runtime error N at SSSS:OOOO." reports for a place in the source.
#include <source_location>
#include <string>

namespace rt {

// Stable from run to run and from build folder to build folder: it depends only on the source's
// name relative to the source root and on the line.
std::string ErrorAddress(const std::source_location& where);

}  // namespace rt
