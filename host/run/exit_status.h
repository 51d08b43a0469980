#pragma once
// The exit status of a run, from what ended it and what went wrong on the way. The README's
// table of exit statuses says the same.
namespace host {

inline constexpr int kCheckFailedStatus = 1;
inline constexpr int kBadOptionsStatus = 2;
inline constexpr int kOutputFailedStatus = 3;
inline constexpr int kTimeLimitStatus = 124;

struct RunEnd {
  int program = 0;            // what the run returned: the program's exit code, or a stop's
  int signal = 0;             // the signal that stopped the run, 0 for none
  bool timeLimit = false;     // --max-time ended it
  bool readerGone = false;    // an output's pipe lost its reader, which ended it
  bool outputFailed = false;  // a recording or a screenshot was not written
  bool checkFailed = false;   // a script's check failed, or its time never came
};

// A signal: 128 + its number. A failed check: 1 (it stopped the run: the outputs it cut short
// are said, not counted). An output's reader gone: 3. The time limit: 124, unless an output
// failed (3). Otherwise
// the program's own status when it is not 0, else 3 when an output failed, else 0.
int ExitStatus(const RunEnd& end);

}  // namespace host
