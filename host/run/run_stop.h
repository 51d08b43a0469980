#pragma once
// A run is asked to stop from outside the program: by a stop signal (run/stop_signals.h), or by
// an output whose pipe reader has gone (capture/broken_pipe.h: nobody is left to read what the
// run would make, and an endless run would go on for nothing). At the next interrupt point one
// stop is thrown for the first of them, and only one: the program's exit procedures that run
// after it are stopped again by neither.
namespace host {

class RunStop {
 public:
  // Forgets the stop and the gone reader of an earlier run.
  RunStop();
  RunStop(const RunStop&) = delete;
  RunStop& operator=(const RunStop&) = delete;

  // The status of the stop thrown, 0 for none.
  static int thrown();
};

// At an interrupt point: throws pc::MachineStop once a stop was asked for, with 128 + the
// signal's number, or kOutputFailedStatus for a gone reader.
void StopIfAsked();

}  // namespace host
