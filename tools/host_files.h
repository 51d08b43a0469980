#pragma once
// Whole host files in. (Out: outfile::WriteWhole, which never leaves half a file.)
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hostfiles {

struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file longer than the reader takes: nothing of it is kept.
struct TooLarge : FileError {
  TooLarge(const std::filesystem::path& path, std::optional<std::uint64_t> size);
  std::optional<std::uint64_t> size;  // when the file tells it (a regular file)
};

// The whole file; throws FileError("PATH: reason"), or TooLarge for more than `limit` bytes: a
// regular file's size says so before anything is read, a device or FIFO is read no further
// than one byte past the limit.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path, std::size_t limit = SIZE_MAX);

}  // namespace hostfiles
