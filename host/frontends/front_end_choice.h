#pragma once
// Which front end a run gets. Headless with --headless. Otherwise the run starts in the
// terminal (keys from it when standard input is one) and moves to a window when the program
// enters a graphics mode and a display can be opened; without a display it says so and goes on
// without the window. The window options (--scale, --aspect) ask for a window: then a missing
// display is an error before the run starts.
#include <string>

#include "host/run/options.h"

namespace host {

struct FrontEndChoice {
  bool headless = false;
  bool terminalKeys = false;
  std::string windowOption;  // the option that asks for a window, empty: none
};

FrontEndChoice ChooseFrontEnd(const HostOptions& options, bool stdinIsTerminal);

// The line to print (exit status 2) when a window is required and no display can show one;
// empty when the run can go ahead.
std::string CheckRequiredWindow(const FrontEndChoice& choice, const std::string& programName);

}  // namespace host
