// The exit status of a run: what ended it, and outputs that failed on the way.
#include "host/run/exit_status.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(ExitStatus, SignalThenTimeLimitAndOutputsThenTheProgram) {
  struct Case {
    host::RunEnd end;
    int status;
  };
  const Case cases[] = {
      {{.program = 0}, 0},
      {{.program = 7}, 7},
      {{.program = 203, .outputFailed = true}, 203},
      {{.program = 0, .outputFailed = true}, 3},
      {{.program = 124, .timeLimit = true}, 124},
      {{.program = 124, .timeLimit = true, .outputFailed = true}, 3},
      {{.program = 130}, 130},  // the user closed the window
      {{.program = 130, .signal = SIGINT}, 130},
      {{.program = 143, .signal = SIGTERM, .outputFailed = true}, 143},
      {{.program = 129, .signal = SIGHUP, .timeLimit = true}, 129},
      // A failed check stopped the run: 1, also over the screenshots it cut short.
      {{.program = 1, .checkFailed = true}, 1},
      {{.program = 1, .outputFailed = true, .checkFailed = true}, 1},
      {{.program = 0, .checkFailed = true}, 1},  // a check not reached before the program ended
      {{.program = 124, .timeLimit = true, .checkFailed = true}, 1},
      {{.program = 130, .signal = SIGINT, .checkFailed = true}, 130},
      // An output's reader gone stopped the run: 3, whatever the program's exit procedures said.
      {{.program = 3, .readerGone = true, .outputFailed = true}, 3},
      {{.program = 9, .readerGone = true, .outputFailed = true}, 3},
      {{.program = 143, .signal = SIGTERM, .readerGone = true}, 143},
      {{.program = 1, .readerGone = true, .checkFailed = true}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ExitStatus(c.end), c.status)
        << c.end.program << " " << c.end.signal << " " << c.end.timeLimit << " " << c.end.readerGone
        << " " << c.end.outputFailed << " " << c.end.checkFailed;
  }
}

}  // namespace
