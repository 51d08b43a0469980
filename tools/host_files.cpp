#include "tools/host_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace hostfiles {

namespace {
std::string Problem(const std::filesystem::path& path, const std::string& what) {
  return path.string() + ": " + what;
}
}  // namespace

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw FileError(Problem(path, std::strerror(errno)));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw FileError(Problem(path, "read error"));
  return bytes;
}

}  // namespace hostfiles
