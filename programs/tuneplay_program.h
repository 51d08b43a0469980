#pragma once
// TUNEPLAY as a program the runtime runs, so that tests can run it on a machine of their own.
#include "runtime/program.h"

const rt::ProgramInfo& TuneplayProgram();
