#include "host/main.h"

#include <cstdio>
#include <memory>

#include "host/frontends/front_end.h"
#include "host/run/crash_report.h"
#include "host/run/exit_status.h"
#include "host/run/options.h"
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
  Run run(program, guide, options);
  if (!run.prepare()) return kBadOptionsStatus;
  return run.execute(OpenFrontEnd(run));
}

}  // namespace host
