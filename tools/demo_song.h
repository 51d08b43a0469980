#pragma once
// The demo module: our own composition in A minor for four channels (drums, bass, lead,
// chords), 65 seconds to the end of its order list, looping back to its second order position
// through a jump.
#include "tools/mod_file.h"

namespace demo {
modfile::Module Song();
}
