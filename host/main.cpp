#include "host/main.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "host/frontends/front_end.h"
#include "host/run/crash_report.h"
#include "host/run/exit_status.h"
#include "host/run/options.h"
#include "host/run/rewound_input.h"
#include "host/run/run.h"

namespace host {

// The same order of work natively and in the page: the page differs by its front end alone.
int Main(int argc, const char* const* argv, const rt::ProgramInfo& program,
         const ProgramGuide& guide) {
  ReportCrashes(program.name);
  HostOptions options;
  ParseOutcome parsed = ParseHostOptions(argc, argv, program, guide, options);
  if (!parsed.run) return parsed.status;
  if (std::string error = FrontEndUnavailable(options, program.name); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kBadOptionsStatus;
  }
  // A rewind replaces the run by a fresh one under the same front end, replayed to a moment.
  HostOptions timeline = options;
  std::unique_ptr<FrontEnd> frontEnd;
  pc::Nanos consoleFrom = 0;
  std::unique_ptr<Y4mWriter> carriedVideo;
  for (;;) {
    auto run = std::make_unique<Run>(program, guide, timeline, consoleFrom);
    if (carriedVideo) run->carryVideo(std::move(carriedVideo), *timeline.startAt);
    if (!run->prepare()) {
      if (frontEnd) frontEnd->finish();
      return kBadOptionsStatus;
    }
    if (frontEnd)
      frontEnd->rewoundInto(*run);
    else
      frontEnd = OpenFrontEnd(*run);
    RunOutcome outcome = run->execute(*frontEnd);
    if (!outcome.rewindTo) {
      frontEnd.reset();
      return outcome.status;
    }
    timeline.input = RewoundInput(options.input, run->inputLog(), *outcome.rewindTo);
    // The video up to the moment is the replay's already: the frames after it are dropped, and
    // the replay records from there (or, where it cannot be cut, all of it anew).
    carriedVideo = run->takeVideo();
    if (carriedVideo && !carriedVideo->keepUpTo(*outcome.rewindTo)) carriedVideo.reset();
    // The replay has shown the program's output up to the moment it goes back to.
    timeline.startAt = outcome.rewindTo;
    timeline.paused = outcome.rewindPaused;
    consoleFrom = *outcome.rewindTo;
  }
}

}  // namespace host
