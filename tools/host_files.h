#pragma once
// Whole host files in and out. A file is written under a temporary name in the same folder and
// renamed over the final name only once complete, so a failed run never leaves half a file.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

namespace hostfiles {

struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws FileError("PATH: reason").
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path);
void WriteAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace hostfiles
