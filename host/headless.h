#pragma once
// The headless front end: plays the input script at its virtual times, ends the run at the
// time limit, keeps the sound output (when started) up to date, and optionally keeps virtual
// time in step with the wall clock.
#include <chrono>
#include <vector>

#include "host/exit_status.h"
#include "host/options.h"
#include "pc/machine.h"

namespace host {

class HeadlessFrontEnd {
 public:
  static constexpr int kTimeLimitStatus = host::kTimeLimitStatus;

  // `pace`: this front end keeps --realtime itself (the interactive one does when it runs).
  HeadlessFrontEnd(pc::Machine& machine, const HostOptions& options, bool pace = true);
  // Its events and hook refer to it: it stays where it was made.
  HeadlessFrontEnd(const HeadlessFrontEnd&) = delete;
  HeadlessFrontEnd& operator=(const HeadlessFrontEnd&) = delete;
  bool timeLimitReached() const { return timeLimitReached_; }

 private:
  pc::Machine& machine_;
  bool timeLimitReached_ = false;
  std::chrono::steady_clock::time_point wallStart_;
  std::vector<pc::Registration> events_;
  pc::Registration hook_;
};

// Puts the scripted events into the machine's event queue, until the registrations go (which
// must be before `events` does).
[[nodiscard]] std::vector<pc::Registration> ScheduleInput(pc::Machine& machine,
                                                          const std::vector<ScriptEvent>& events);

}  // namespace host
