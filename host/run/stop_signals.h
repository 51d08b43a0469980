#pragma once
// SIGINT, SIGTERM and SIGHUP during a run. The first one asks the run to stop at the next
// interrupt point (run/run_stop.h): the program's exit procedures run, recordings are completed up
// to that moment and the exit status is 128 + the signal's number. A second one ends the process at
// once, taking unfinished output files with it.
namespace host {

class StopSignals {
 public:
  // Takes the signals over (not one that is ignored, as under nohup).
  StopSignals();
  // Gives them back.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that asked for the stop, 0 for none.
  static int received();
};

}  // namespace host
