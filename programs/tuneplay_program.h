#pragma once
// TUNEPLAY as a program the runtime runs, so that tests can run it on a machine of their own.
#include "runtime/program.h"

const rt::ProgramInfo& TuneplayProgram();

// TUNEPLAY's exit status when the module did not load ("Error loading file."), so that a script
// can tell.
inline constexpr int kTuneplayLoadFailed = 2;
