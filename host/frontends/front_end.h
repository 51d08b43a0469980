#pragma once
// What shows a run and feeds it the host's input: headless (headless.h), the window and the
// terminal (interactive_front_end.h) or the page (web_front_end.h). The run gives it its turns
// in the machine's host hook, at interrupt points and never as events, so that the program sees
// the same machine under every front end.
#include <memory>
#include <string>

#include "host/run/options.h"
#include "pc/machine.h"

namespace host {

class Run;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // How often (virtual time) it gets a turn.
  virtual pc::Nanos turnInterval() const = 0;
  // Its turn, before the machine's sound is brought up to `now`: the host's input to the
  // machine, the window and the terminal looked after. May throw pc::MachineStop to end the run.
  virtual void takeTurn(pc::Nanos now) = 0;
  // After the sound: virtual time kept in step with the wall clock (pacer.h), where it is.
  virtual void keepTime(pc::Nanos now) = 0;
  // The program has ended and its sound is complete: what the front end started is completed,
  // and the window closed and the terminal given back, before the run says how it ended.
  virtual void finish() {}
};

// A front end's turns while this lives: a stop signal and an output's reader gone looked at, the
// front end's turn, the machine's sound brought up to date, the front end's time kept.
class FrontEndTurns {
 public:
  FrontEndTurns(pc::Machine& machine, FrontEnd& frontEnd);
  FrontEndTurns(const FrontEndTurns&) = delete;
  FrontEndTurns& operator=(const FrontEndTurns&) = delete;

 private:
  pc::Registration hook_;
};

// The front ends of this build: front_end_choice.cpp natively, web_front_end.cpp in the page.
// Empty when the front end the options ask for can be had; else the line that says why not,
// for the run to end with status 2 before it is built.
std::string FrontEndUnavailable(const HostOptions& options, const std::string& programName);
// Headless with --headless; otherwise the terminal and the window, or the page.
std::unique_ptr<FrontEnd> OpenFrontEnd(Run& run);

}  // namespace host
