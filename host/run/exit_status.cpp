/*
 * Turns a run's end into one process status by testing its causes in order of precedence, the
 * first match deciding.
 */
#include "host/run/exit_status.h"

namespace host {

int ExitStatus(const RunEnd& end) {
  // SIGINT, signal 2, gives 130.
  if (end.signal != 0) return 128 + end.signal;
  if (end.checkFailed) return kCheckFailedStatus;
  if (end.readerGone) return kOutputFailedStatus;
  if (end.timeLimit) return end.outputFailed ? kOutputFailedStatus : kTimeLimitStatus;
  if (end.program != 0) return end.program;
  return end.outputFailed ? kOutputFailedStatus : 0;
}

}  // namespace host
