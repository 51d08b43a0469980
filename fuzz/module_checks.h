#pragma once
// What every loaded module record must satisfy, whatever file it came from.
#include "music/module.h"

namespace fuzz {

void CheckModule(const ModuleRecord& m);

}  // namespace fuzz
