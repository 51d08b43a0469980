#pragma once
// Modules built in code and written as compressed module files for the loader.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mod_file.h"

namespace musictest {

// A module with `channels` channels, one pattern, and sample 1 of `sampleBytes` bytes of a
// pattern that shows where each byte came from.
modfile::Module SmallModule(int channels = 4, std::size_t sampleBytes = 1000);

// A compressed module: 32-bit length and the DCL stream of `expanded`.
std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& expanded);

// A temporary folder for DOS files, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace musictest
