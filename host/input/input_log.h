#pragma once
// The input that reached the machine, in the order it did: every scripted and every live event
// (the window's, the terminal's, the page's) as it was handed over, with the virtual time of
// its event. Written out as an input script (ScriptText), it replays the run exactly: each event
// comes back at the same time, in the same place among the machine's other events.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "host/input/input_script.h"
#include "pc/core/costs.h"

namespace host {

class InputLog {
 public:
  // `e` reached the machine at e.time; times never go back.
  void append(const ScriptEvent& e) { events_.push_back(e); }
  // In the order they reached the machine: what --script would play to repeat them.
  const std::vector<ScriptEvent>& events() const { return events_; }
  std::size_t size() const { return events_.size(); }
  bool empty() const { return events_.empty(); }
  // Keeps the events up to `time`, those at `time` too.
  void truncateAfter(pc::Nanos time);
  void clear() { events_.clear(); }

 private:
  std::vector<ScriptEvent> events_;
};

// Seconds with as many decimals as the time needs, down to the nanosecond: "2", "0.5",
// "12.000000001". ParseVirtualSeconds reads it back exactly.
std::string ExactSeconds(pc::Nanos time);

// One script line for the event, without its newline: "1.5 down lshift", "2 key ctrl+c",
// "3.000000001 mouse mickeys 4 -2". ParseScript reads it back as the same event.
std::string ScriptLine(const ScriptEvent& e);

// The events as an input script, one line each after a comment line naming `programName`.
std::string ScriptText(std::span<const ScriptEvent> events, const std::string& programName);

}  // namespace host
