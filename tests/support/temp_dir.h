#pragma once
// A folder of its own for one test's files (DOS files, screenshots, recordings), made with a
// name no other test process can take and removed with everything in it at the end.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  // `prefix` shows in the folder's name, to tell whose leftovers are whose after a crash.
  explicit TempDir(const std::string& prefix = "modex_test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Writes `name` in the folder and returns its full name.
  std::string Write(const std::string& name, const std::string& text) const;
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::filesystem::path path_;
};

// The whole of a file (empty when it cannot be read), and the names in a folder, sorted.
std::string ReadText(const std::string& path);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

}  // namespace testsupport
