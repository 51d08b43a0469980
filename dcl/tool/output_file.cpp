/*
 * Writes to a mkstemp file beside the target and renames it into place on Commit(). A non-empty
 * temp_path_ means there is still a file to remove, which the destructor does. The same path is
 * copied to a global buffer, because a signal handler cannot reach the object.
 */
#include "dcl/tool/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "dcl/tool/tool_error.h"

namespace dcl::tool {
namespace {

// The temporary file to remove if a signal ends the program (one at a time: the tool
// handles its files one after another).
char g_pending[4096];
std::atomic<bool> g_has_pending{false};

// Restoring the default action and raising again lets the parent process see that the signal ended
// the program.
extern "C" void RemovePendingAndExit(int sig) {
  if (g_has_pending.load()) ::unlink(g_pending);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void SetPending(const std::string& path) {
  static const bool installed = [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, RemovePendingAndExit);
    return true;
  }();
  (void)installed;
  if (path.size() >= sizeof g_pending) return;  // not covered; still removed on error paths
  // The path is complete, with its final zero, before the flag is set, so the handler never sees
  // half a name.
  std::memcpy(g_pending, path.c_str(), path.size() + 1);
  g_has_pending.store(true);
}

void ClearPending() { g_has_pending.store(false); }

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

OutputFile::OutputFile(std::string final_path) : final_path_(std::move(final_path)) {
  std::string templ = final_path_ + ".XXXXXX";
  const int fd = ::mkstemp(templ.data());
  if (fd < 0) throw ToolError(final_path_ + ": " + ErrnoText());
  temp_path_ = templ;
  SetPending(temp_path_);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    // Taken first, because close and unlink may overwrite errno.
    const std::string err = ErrnoText();
    ::close(fd);
    ::unlink(temp_path_.c_str());
    ClearPending();
    throw ToolError(final_path_ + ": " + err);
  }
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    ClearPending();
  }
}

void OutputFile::Commit(const struct stat* like) {
  std::FILE* f = file_;
  // Cleared before anything can throw, so the destructor does not close the stream twice;
  // temp_path_ stays set and the file is still removed.
  file_ = nullptr;
  if (std::ferror(f) != 0 || std::fflush(f) != 0) {
    const std::string err = ErrnoText();
    std::fclose(f);
    throw ToolError(final_path_ + ": write error: " + err);
  }
  const int fd = ::fileno(f);
  if (like != nullptr) {
    (void)::fchmod(fd, like->st_mode & 07777);
    // Set after the flush, since a later write would change the modification time again.
    const struct timespec times[2] = {like->st_atim, like->st_mtim};
    (void)::futimens(fd, times);
  }
  if (std::fclose(f) != 0) {
    throw ToolError(final_path_ + ": write error: " + ErrnoText());
  }
  if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    throw ToolError(final_path_ + ": " + ErrnoText());
  }
  // After the rename nothing is left under the temporary name, so neither destructor nor handler
  // may try to remove it.
  temp_path_.clear();
  ClearPending();
}

}  // namespace dcl::tool
