#include "tools/host_files.h"

#include <sys/stat.h>

#include <algorithm>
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

TooLarge::TooLarge(const std::filesystem::path& path, std::optional<std::uint64_t> bytes)
    : FileError(Problem(path, "too large")), size(bytes) {}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path, std::size_t limit) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw FileError(Problem(path, std::strerror(errno)));
  // Opening a directory for reading succeeds; only the read would fail, with no good reason.
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    throw FileError(Problem(path, "is a directory, not a file"));
  }
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit) {
    std::fclose(f);
    throw TooLarge(path, static_cast<std::uint64_t>(st.st_size));
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  std::size_t n = 0;
  errno = 0;
  // One byte past the limit tells a stream that goes on from one that ends there.
  const std::size_t wanted = limit == SIZE_MAX ? limit : limit + 1;
  while (bytes.size() < wanted &&
         (n = std::fread(buffer, 1, std::min(sizeof buffer, wanted - bytes.size()), f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  bool failed = std::ferror(f) != 0;
  int error = errno;
  std::fclose(f);
  if (failed) throw FileError(Problem(path, error ? std::strerror(error) : "read error"));
  if (bytes.size() > limit) throw TooLarge(path, std::nullopt);
  return bytes;
}

}  // namespace hostfiles
