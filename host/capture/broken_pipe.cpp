#include "host/capture/broken_pipe.h"

#include <pthread.h>

#include <atomic>
#include <ctime>

namespace host {

namespace {

std::atomic<bool> gReaderGone{false};

}  // namespace

bool OutputReaderGone() {
  return gReaderGone.load();
}

void ForgetReaderGone() {
  gReaderGone = false;
}

// The page has no pipes, and its C library no signals to speak of.
#if !defined(__EMSCRIPTEN__)

namespace {

sigset_t PipeOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool PipePending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

BrokenPipeAsError::BrokenPipeAsError() {
  sigset_t pipe = PipeOnly();
  pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
  // One that was already waiting belongs to someone else: it is left for them.
  wasPending_ = PipePending();
}

BrokenPipeAsError::~BrokenPipeAsError() {
  if (!wasPending_ && PipePending()) {
    sigset_t pipe = PipeOnly();
    timespec now{};
    while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) gReaderGone = true;
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

#else

BrokenPipeAsError::BrokenPipeAsError() = default;
BrokenPipeAsError::~BrokenPipeAsError() = default;

#endif

}  // namespace host
