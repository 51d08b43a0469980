#pragma once
// A recording or a screenshot written into a pipe whose reader has gone: the write fails with
// EPIPE ("Broken pipe") and is reported like any other write error (exit status 3), instead of
// SIGPIPE ending the process without a word. Only for the thread and the time it is held; the
// program's own text on standard output keeps the usual way of a filter (a closed pipe ends it).
// The sound recorder's thread blocks every signal anyway; it holds this where it writes itself.
// A pipe found closed is also remembered for the run, which then stops (run/run_stop.h):
// nobody is left to read what it would make.
#include <csignal>

namespace host {

class BrokenPipeAsError {
 public:
  BrokenPipeAsError();
  // Takes back a SIGPIPE that this thread's writes raised meanwhile, then unblocks it.
  ~BrokenPipeAsError();
  BrokenPipeAsError(const BrokenPipeAsError&) = delete;
  BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;

 private:
  sigset_t previous_{};
  bool wasPending_ = false;
};

// Whether a write held by a BrokenPipeAsError, on any thread, met a pipe whose reader had gone
// since the last ForgetReaderGone().
bool OutputReaderGone();
void ForgetReaderGone();

}  // namespace host
