/*
 * Reads a whole host file into memory and turns a failed open, a directory or a failed read into a
 * FileError that starts with the path.
 */
#include "tools/host_files.h"

#include <sys/stat.h>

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
  // Opening a directory for reading succeeds; only the read would fail, with no good reason.
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    throw FileError(Problem(path, "is a directory, not a file"));
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  std::size_t n = 0;
  // Cleared so that an error left by an earlier call is not blamed on this read.
  errno = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  // Both states are taken before fclose, which can change errno and ends the use of f.
  bool failed = std::ferror(f) != 0;
  int error = errno;
  std::fclose(f);
  if (failed) throw FileError(Problem(path, error ? std::strerror(error) : "read error"));
  return bytes;
}

}  // namespace hostfiles
