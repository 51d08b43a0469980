#include "tools/host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

void WriteAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::string temp = path.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw FileError(Problem(path, std::strerror(errno)));
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw FileError(Problem(path, std::strerror(errno)));
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    ::chmod(temp.c_str(), 0644);
    ok = std::rename(temp.c_str(), path.c_str()) == 0;
  }
  if (!ok) {
    std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    throw FileError(Problem(path, "cannot write: " + reason));
  }
}

}  // namespace hostfiles
