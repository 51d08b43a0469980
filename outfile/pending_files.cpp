#include "outfile/pending_files.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace outfile {

namespace {

// Plain storage, so that a signal handler can read it: a slot's name is complete before the
// slot is marked in use.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
std::array<Slot, 16> gSlots;
std::mutex gClaim;

extern "C" void RemoveAndEnd(int sig) {
  RemovePendingFiles();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Only where nobody else decided what the signal does (not over SIG_IGN from nohup, nor over a
// program's own handler).
void InstallDefaultHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace

void RemovePendingFiles() noexcept {
  for (Slot& slot : gSlots) {
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
}

int RegisterPendingFile(const std::string& path) {
  std::lock_guard lock(gClaim);
  static const bool installed = (InstallDefaultHandlers(), true);
  (void)installed;
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < gSlots.size(); ++i) {
    Slot& slot = gSlots[i];
    if (slot.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void UnregisterPendingFile(int slot) {
  if (slot < 0 || slot >= static_cast<int>(gSlots.size())) return;
  std::lock_guard lock(gClaim);
  gSlots[static_cast<std::size_t>(slot)].used.store(false, std::memory_order_release);
}

}  // namespace outfile
