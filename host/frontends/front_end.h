#pragma once
// What shows a run and feeds it the host's input: headless (headless.h), the window and the
// terminal (interactive_front_end.h) or the page (web_front_end.h). The run gives it its turns
// in the machine's host hook, at interrupt points and never as events, so that the program sees
// the same machine under every front end.
#include <memory>
#include <optional>
#include <string>

#include "host/run/options.h"
#include "pc/machine.h"

namespace host {

class Run;

// Where a rewound run is to stand: replayed from its start on a fresh machine up to `to`, with
// the host's input up to then, and shown from there on, paused or not.
struct RewindRequest {
  pc::Nanos to = 0;
  bool paused = false;
};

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
  // Whether the run was stopped (pc::MachineStop) to be rewound, and where to; the front end
  // then lets go of the run's machine, before the run goes.
  virtual std::optional<RewindRequest> takeRewindRequest() { return std::nullopt; }
  // The rewound run (`run`, fresh and prepared) goes on under this front end: replayed without
  // being shown up to the request's time, then shown.
  virtual void rewoundInto(Run& run) { static_cast<void>(run); }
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
