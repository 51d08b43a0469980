#pragma once
// An output written into a pipe whose reader has gone (capture/broken_pipe.h) ends the run at
// the next interrupt point, as a stop signal does: nobody is left to read what the run would
// make, and an endless run would go on for nothing. The output says "Broken pipe" when the run
// completes it; the exit status is 3.
namespace host {

class ReaderGoneStop {
 public:
  // Forgets a reader that went before the run.
  ReaderGoneStop();
  ReaderGoneStop(const ReaderGoneStop&) = delete;
  ReaderGoneStop& operator=(const ReaderGoneStop&) = delete;

  // Whether the run was stopped so.
  static bool stopped();
};

// At an interrupt point: throws pc::MachineStop{kOutputFailedStatus} once an output's reader has
// gone (only the once, so that the program's exit procedures then run to their end).
void StopIfReaderGone();

}  // namespace host
