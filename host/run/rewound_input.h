#pragma once
// The input of a run rewound to a moment: what reached the machine before it (the run's log:
// scripted and live alike, as played), then the script's events from that moment on. Live input
// that came later is gone with the timeline it belonged to.
#include <vector>

#include "host/input/input_log.h"
#include "host/input/input_script.h"
#include "pc/core/costs.h"

namespace host {

std::vector<ScriptEvent> RewoundInput(const std::vector<ScriptEvent>& script, const InputLog& log,
                                      pc::Nanos to);

}  // namespace host
