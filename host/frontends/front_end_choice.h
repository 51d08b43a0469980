#pragma once
// Which front end a native run gets. Headless with --headless. Otherwise the run starts in the
// terminal (keys from it when standard input is one) and moves to a window when the program
// enters a graphics mode and a display can be opened; without a display it says so and goes on
// without the window. The window options (--scale, --aspect) ask for a window: then a missing
// display is an error before the run starts (FrontEndUnavailable, front_end.h).
#include <string>

#include "host/run/options.h"

namespace host {

struct FrontEndChoice {
  bool headless = false;
  bool terminalKeys = false;
  std::string windowOption;  // the option that asks for a window, empty: none
};

FrontEndChoice ChooseFrontEnd(const HostOptions& options, bool stdinIsTerminal);

}  // namespace host
