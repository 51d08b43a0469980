#pragma once
// One output file, written so that nothing is clobbered half-way. Where the bytes go depends on
// what the name is:
//   - a regular file, or a name not yet taken: a temporary file with a unique name in the same
//     folder (created exclusively; a new file's permissions from the umask, a replaced file's
//     kept, with its owner and group where they may be), its data synced and renamed over the
//     name by commit(); removed on every failure, when destroyed uncommitted, and when
//     SIGINT, SIGTERM or SIGHUP ends the program (pending_files.h);
//   - a symbolic link to a regular file: the same for the link's target; the link stays;
//   - "-": standard output; a device, a FIFO: opened and written in place, as a stream
//     (nothing to rename, nothing can be taken back).
// A symbolic link to nothing and a folder are refused.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace outfile {

// what(): "NAME: reason".
class Error : public std::runtime_error {
 public:
  Error(std::string name, std::string reason);
  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string name_;
  std::string reason_;
};

class OutputFile {
 public:
  static constexpr std::string_view kStandardOutput = "-";

  // Opens the place `name` stands for (above); throws Error. Opening a FIFO waits for its
  // reader.
  explicit OutputFile(std::string name);
  // Uncommitted: the temporary file is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& name() const { return name_; }
  // Buffered; commit() reports what failed on the way. Null once committed or discarded.
  std::FILE* stream() { return file_; }
  int fd() const;
  // Written in place (standard output, a device, a FIFO) rather than renamed into place.
  bool inPlace() const { return temp_.empty(); }
  // The stream can seek (a temporary file, or a device or redirection that allows it).
  bool seekable() const;

  // Writes everything or throws Error.
  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view text);

  // For a long file: what was written so far starts on its way to the disk now, without
  // waiting for it, so that commit's sync has only the rest to wait for. Errors show at commit.
  void startWriteBack();

  // Completes the file: flushes, and for a temporary file gives it the permission bits and
  // times of `like` (when given), waits until its data is on the disk and renames it into place.
  // Throws Error (the temporary file is then gone).
  void commit(const struct stat* like = nullptr);
  // Drops what was written (a temporary file is removed; in place, nothing can be undone).
  void discard() noexcept;

 private:
  // `replaced`: the file now at `target`, whose permissions the new one keeps.
  void openTemporary(const std::string& target, const struct stat* replaced);
  void openInPlace();
  [[noreturn]] void fail(const std::string& reason);

  std::string name_;    // as given, for messages
  std::string target_;  // what the temporary file becomes
  std::string temp_;    // empty when written in place
  int pendingSlot_ = -1;
  std::FILE* file_ = nullptr;
  bool done_ = false;  // committed or discarded
};

// `bytes` as the whole of `name`, by the rules above; throws Error.
void WriteWhole(const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace outfile
