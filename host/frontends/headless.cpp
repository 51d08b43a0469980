/*
 * Runs a program without a window, keeping to the wall clock only with --realtime; otherwise
 * keepTime returns at once.
 */
#include "host/frontends/headless.h"

#include <cstdio>

namespace host {

HeadlessFrontEnd::HeadlessFrontEnd(pc::Machine& machine, const HostOptions& options,
                                   const std::string& programName)
    : realtime_(options.realtime) {
  // Either scripted input or a time limit is enough to leave the warning out.
  if (options.input.empty() && !options.maxTime) {
    std::fprintf(stderr,
                 "%s: warning: headless with no --keys, --script or --max-time: the run ends "
                 "only when the program ends by itself (Ctrl+C stops it)\n",
                 programName.c_str());
  }
  // Pacing counts from the machine's present time.
  pacer_.start(machine.now());
}

void HeadlessFrontEnd::keepTime(pc::Nanos now) {
  if (realtime_) pacer_.pace(now);
}

}  // namespace host
