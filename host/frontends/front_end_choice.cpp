/*
 * Turns the options into a front end in two steps: FrontEndUnavailable can refuse the run
 * beforehand, and OpenFrontEnd later builds the front end on the finished run. Both go through
 * ChooseFrontEnd, so they agree on what was asked for.
 */
#include "host/frontends/front_end_choice.h"

#include <fmt/format.h>
#include <unistd.h>

#include "host/frontends/front_end.h"
#include "host/frontends/headless.h"
#include "host/frontends/interactive_front_end.h"
#include "host/frontends/window_front_end.h"
#include "host/run/crash_report.h"
#include "host/run/run.h"

namespace host {

FrontEndChoice ChooseFrontEnd(const HostOptions& options, bool stdinIsTerminal) {
  FrontEndChoice choice;
  choice.headless = options.headless;
  choice.terminalKeys = !options.headless && stdinIsTerminal;
  if (!options.headless && options.scale > 0) choice.windowOption = "--scale";
  // With both options given, this later line wins and the message names --aspect.
  if (!options.headless && options.aspect) choice.windowOption = "--aspect";
  return choice;
}

std::string FrontEndUnavailable(const HostOptions& options, const std::string& programName) {
  // Only windowOption is used here, which does not depend on standard input, so false will do.
  FrontEndChoice choice = ChooseFrontEnd(options, false);
  std::string error;
  // The display is tried only when an option asks for a window; otherwise a missing one is no
  // error.
  if (choice.windowOption.empty() || WindowFrontEnd::DisplayAvailable(error)) return {};
  return fmt::format(
      "{}: {} asks for a window, but none can be shown ({}); --headless runs "
      "without one",
      programName, choice.windowOption, error);
}

std::unique_ptr<FrontEnd> OpenFrontEnd(Run& run) {
  FrontEndChoice choice = ChooseFrontEnd(run.options(), ::isatty(STDIN_FILENO) != 0);
  if (choice.headless)
    return std::make_unique<HeadlessFrontEnd>(run.machine(), run.options(), run.name());
  // The last argument allows rewinding only when no output is written in place.
  auto frontEnd = std::make_unique<InteractiveFrontEnd>(
      run.machine(), run.liveInput(), run.options(), run.name(), choice.terminalKeys, run.frames(),
      !run.writesInPlace());
  // The terminal's handlers give it back on a crash; the report comes first, then they run.
  ReportCrashes(run.name());
  return frontEnd;
}

}  // namespace host
