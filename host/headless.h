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

// Plays scripted events (in time order) at their times, one in the machine's event queue at a
// time: a long script costs its list and little more, and ending the run early drops one
// event. Each keeps the place among events of the same time that it would have had scheduled
// with all the others at the start, so runs repeat exactly. `events` must outlive the player.
class ScriptPlayer {
 public:
  ScriptPlayer(pc::Machine& machine, const std::vector<ScriptEvent>& events);
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

 private:
  void scheduleNext();
  void play(const ScriptEvent& e);

  pc::Machine& machine_;
  const std::vector<ScriptEvent>& events_;
  std::size_t next_ = 0;
  std::uint64_t firstOrder_ = 0;
  pc::Registration pending_;
};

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
  ScriptPlayer script_;
  pc::Registration timeLimit_;
  pc::Registration hook_;
};

}  // namespace host
