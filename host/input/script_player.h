#pragma once
// `--keys` and `--script` played into the machine.
#include <cstdint>
#include <vector>

#include "host/input/input_log.h"
#include "host/input/input_script.h"
#include "pc/machine.h"

namespace host {

// Hands one event to the machine: a key's codes to the keyboard controller, a mouse event to the
// mouse driver. What every player of input does, scripted or live.
void PlayInput(pc::Machine& machine, const ScriptEvent& e);

// Plays scripted events (in time order) at their times, one in the machine's event queue at a
// time: a long script costs its list and little more, and ending the run early drops one
// event. Each keeps the place among events of the same time that it would have had scheduled
// with all the others at the start, so runs repeat exactly. `events` must outlive the player;
// so must `log`, where each event goes as it is played (none: not kept).
class ScriptPlayer {
 public:
  ScriptPlayer(pc::Machine& machine, const std::vector<ScriptEvent>& events,
               InputLog* log = nullptr);
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

 private:
  void scheduleNext();

  pc::Machine& machine_;
  const std::vector<ScriptEvent>& events_;
  InputLog* log_;
  std::size_t next_ = 0;
  std::uint64_t firstOrder_ = 0;
  pc::Registration pending_;
};

}  // namespace host
