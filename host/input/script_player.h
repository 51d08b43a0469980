#pragma once
// `--keys` and `--script` played into the machine.
#include <cstdint>
#include <vector>

#include "host/input/input_script.h"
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

}  // namespace host
