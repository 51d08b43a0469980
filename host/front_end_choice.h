#pragma once
// Which front end a run gets. Headless with --headless. Otherwise the run starts in the
// terminal (keys from it when standard input is one) and moves to a window when the program
// enters a graphics mode and a display can be opened; without a display it goes on headless.
#include "host/options.h"

namespace host {

struct FrontEndChoice {
  bool headless = false;
  bool terminalKeys = false;
};

FrontEndChoice ChooseFrontEnd(const HostOptions& options, bool stdinIsTerminal);

}  // namespace host
