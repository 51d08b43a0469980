#include "host/frontends/front_end_choice.h"

#include <fmt/format.h>

#include "host/frontends/window_front_end.h"

namespace host {

FrontEndChoice ChooseFrontEnd(const HostOptions& options, bool stdinIsTerminal) {
  FrontEndChoice choice;
  choice.headless = options.headless;
  choice.terminalKeys = !options.headless && stdinIsTerminal;
  if (!options.headless && options.scale > 0) choice.windowOption = "--scale";
  if (!options.headless && options.aspect) choice.windowOption = "--aspect";
  return choice;
}

std::string CheckRequiredWindow(const FrontEndChoice& choice, const std::string& programName) {
  std::string error;
  if (choice.windowOption.empty() || WindowFrontEnd::DisplayAvailable(error)) return {};
  return fmt::format(
      "{}: {} asks for a window, but none can be shown ({}); --headless runs "
      "without one",
      programName, choice.windowOption, error);
}

}  // namespace host
