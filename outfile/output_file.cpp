#include "outfile/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "outfile/pending_files.h"

namespace outfile {

namespace {

// Enough that two runs writing the same name never meet; the exclusive create settles the rest.
std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8];
  // getentropy rather than getrandom: the one of the two that every C library here has.
  if (::getentropy(bytes, sizeof bytes) != 0) {
    // The counter keeps two calls apart even when the clock reads the same.
    static std::atomic<unsigned> counter{0};
    auto mix = static_cast<unsigned long long>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<unsigned long long>(::getpid()) << 32) ^ counter++;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kChars[b % (sizeof kChars - 1)];
  return suffix;
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// Room for the dot and the suffix within the longest name a folder takes.
constexpr std::size_t kLongestBase = 200;

}  // namespace

// The base class is built first, while name and reason still hold their text; the moves come
// after.
Error::Error(std::string name, std::string reason)
    : std::runtime_error(name + ": " + reason),
      name_(std::move(name)),
      reason_(std::move(reason)) {}

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {
  try {
    if (name_.empty()) fail("the file name is empty");
    if (name_ == kStandardOutput) {
      openInPlace();
      return;
    }
    struct stat st {};
    if (::stat(name_.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) fail("is a folder");
      if (!S_ISREG(st.st_mode)) {
        openInPlace();
        return;
      }
      struct stat link {};
      if (::lstat(name_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The file the link leads to is replaced; the link itself stays as it is.
        char* real = ::realpath(name_.c_str(), nullptr);
        if (!real) fail(ErrnoText(errno));
        std::string target = real;
        std::free(real);
        openTemporary(target, &st);
      } else {
        openTemporary(name_, &st);
      }
      return;
    }
    if (errno != ENOENT) fail(ErrnoText(errno));
    struct stat link {};
    if (::lstat(name_.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      fail("a symbolic link to nothing; not followed");
    openTemporary(name_, nullptr);
  } catch (...) {
    discard();
    throw;
  }
}

OutputFile::~OutputFile() {
  if (!done_) discard();
}

void OutputFile::fail(const std::string& reason) {
  throw Error(name_, reason);
}

namespace {

// A file replaced keeps its permissions, and its owner and group where this process may give
// them, as editors do; set from the start, so that the new data is never more open than the old.
// Where the group cannot be kept, the group gets what others get (the old group's access is not
// handed to another), and set-ID bits go with an owner or group that is not kept.
void KeepAccessOf(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return;
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fstat(fd, &now) != 0) return;
  }
  mode_t mode = old.st_mode & 07777;
  if (now.st_uid != old.st_uid) mode &= ~mode_t{S_ISUID};
  if (now.st_gid != old.st_gid) mode = (mode & ~mode_t{S_ISGID | 070}) | ((mode & 07) << 3);
  (void)::fchmod(fd, mode);
}

}  // namespace

void OutputFile::openTemporary(const std::string& target, const struct stat* replaced) {
  std::size_t slash = target.find_last_of('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") fail("not a file name");
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    std::string temp = folder + "." + base.substr(0, kLongestBase) + "." + RandomSuffix();
    // A new file: the umask decides. A replacement: no more than the old file allowed, until
    // KeepAccessOf gives exactly that.
    const mode_t mode = replaced ? replaced->st_mode & 0600 : 0666;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      temp_ = temp;
      pendingSlot_ = RegisterPendingFile(temp_);
    } else if (errno != EEXIST || attempt == 100) {
      fail(ErrnoText(errno));
    }
  }
  target_ = target;
  if (replaced) KeepAccessOf(fd, *replaced);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    int error = errno;
    ::close(fd);
    fail(ErrnoText(error));
  }
}

void OutputFile::openInPlace() {
  // Standard output is duplicated, so that fclose in commit() or discard() leaves the program's
  // own descriptor open.
  int fd = name_ == kStandardOutput ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                    : ::open(name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail(ErrnoText(errno));
  struct stat st {};
  // A name that became a regular file meanwhile is not written over in place.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      (S_ISREG(st.st_mode) && name_ != kStandardOutput)) {
    ::close(fd);
    fail("changed while being opened");
  }
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    int error = errno;
    ::close(fd);
    fail(ErrnoText(error));
  }
}

int OutputFile::fd() const {
  return file_ ? ::fileno(file_) : -1;
}

bool OutputFile::seekable() const {
  return file_ && ::lseek(::fileno(file_), 0, SEEK_CUR) >= 0;
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (!file_) fail("written after it was complete");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    fail("write error: " + ErrnoText(errno));
}

void OutputFile::write(std::string_view text) {
  write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void OutputFile::startWriteBack() {
  if (!file_ || inPlace() || std::fflush(file_) != 0) return;
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(__EMSCRIPTEN__)
  (void)::sync_file_range(::fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

namespace {

// The file's bytes are on the disk before its new name is: a crash then leaves either the old
// file or the whole new one, since a journalling file system records the rename after the
// blocks it points to. fsync would also wait for the journal and the disk's own cache, a flush
// of the whole disk for each file (some 10 ms, a sixth of what recording a minute of music
// takes); where the file's range cannot be waited for alone, fsync it is.
int SyncData(int fd) {
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(__EMSCRIPTEN__)
  if (::sync_file_range(
          fd, 0, 0,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0)
    return 0;
  if (errno != ENOSYS && errno != EINVAL && errno != ESPIPE) return -1;
#endif
  return ::fsync(fd);
}

}  // namespace

void OutputFile::commit(const struct stat* like) {
  if (!file_) fail("written after it was complete");
  std::FILE* f = file_;
  file_ = nullptr;
  int error = 0;
  if (std::fflush(f) != 0) {
    error = errno;
  } else if (std::ferror(f)) {
    error = EIO;
  }
  if (!inPlace() && error == 0) {
    int fd = ::fileno(f);
    if (like) {
      (void)::fchmod(fd, like->st_mode & 07777);
      const struct timespec times[2] = {like->st_atim, like->st_mtim};
      (void)::futimens(fd, times);
    }
    if (SyncData(fd) != 0) error = errno;
  }
  if (std::fclose(f) != 0 && error == 0) error = errno;
  if (!inPlace() && error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    discard();
    fail(error == EIO ? "write error" : "write error: " + ErrnoText(error));
  }
  UnregisterPendingFile(pendingSlot_);
  pendingSlot_ = -1;
  done_ = true;
}

void OutputFile::discard() noexcept {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  // Unlinked before the slot is released, so that a signal in between still finds the file. After
  // a commit done_ is set, and a second call does nothing.
  if (!temp_.empty() && !done_) ::unlink(temp_.c_str());
  UnregisterPendingFile(pendingSlot_);
  pendingSlot_ = -1;
  done_ = true;
}

void WriteWhole(const std::string& name, std::span<const std::uint8_t> bytes) {
  // If write() throws, the destructor of out removes the temporary file.
  OutputFile out(name);
  out.write(bytes);
  out.commit();
}

}  // namespace outfile
