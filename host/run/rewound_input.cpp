/*
 * Joins two lists at `to`: logged events strictly before it, then the script from its first event
 * at or after it. Both must be sorted by time.
 */
#include "host/run/rewound_input.h"

#include <algorithm>

namespace host {

std::vector<ScriptEvent> RewoundInput(const std::vector<ScriptEvent>& script, const InputLog& log,
                                      pc::Nanos to) {
  std::vector<ScriptEvent> input;
  for (const ScriptEvent& e : log.events()) {
    if (e.time >= to) break;
    input.push_back(e);
  }
  auto later = std::find_if(script.begin(), script.end(),
                            [to](const ScriptEvent& e) { return e.time >= to; });
  input.insert(input.end(), later, script.end());
  return input;
}

}  // namespace host
