#pragma once
// Whole host files in. (Out: outfile::WriteWhole, which never leaves half a file.)
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace hostfiles {

struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws FileError("PATH: reason").
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path);

}  // namespace hostfiles
