// An output file that appears under its final name only when complete: data goes to a
// temporary file in the same folder, renamed over the final name on Commit() and removed
// otherwise (also on SIGINT/SIGTERM/SIGHUP while it is open).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace dcl::tool {

class OutputFile {
 public:
  // Throws ToolError when the temporary file cannot be made.
  explicit OutputFile(std::string final_path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() { return file_; }
  const std::string& final_path() const { return final_path_; }

  // Flushes and closes the file, gives it the permission bits and times of `like` (when not
  // null), then renames it to the final name. Throws ToolError on any failure.
  void Commit(const struct stat* like);

 private:
  std::string final_path_;
  std::string temp_path_;
  std::FILE* file_ = nullptr;
};

}  // namespace dcl::tool
