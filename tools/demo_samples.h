#pragma once
// The demo module's instruments, synthesised: signed 8-bit samples meant to be played at the
// card's rate for period 428 (about 8287 samples a second).
#include "tools/mod_file.h"

namespace demo {

inline constexpr double kRateAt428 = 3546895.0 / 428.0;

modfile::Sample Bass();  // 64-sample cycle: one octave below the lead at the same period
modfile::Sample Lead();  // 32-sample cycle
modfile::Sample Kick();
modfile::Sample Snare();
modfile::Sample Chip();  // 32-sample square, for chords in arpeggio
modfile::Sample HiHat();

}  // namespace demo
