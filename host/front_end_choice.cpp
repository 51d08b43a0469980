/*
 * Settles from the options and standard input whether a run is headless; headless rules out
 * terminal keys.
 */
#include "host/front_end_choice.h"

namespace host {

FrontEndChoice ChooseFrontEnd(const HostOptions& options, bool stdinIsTerminal) {
  FrontEndChoice choice;
  choice.headless = options.headless;
  choice.terminalKeys = !options.headless && stdinIsTerminal;
  return choice;
}

}  // namespace host
