#pragma once
// The entry point of every program: host options, the machine, the front end, the run.
#include "host/program_guide.h"
#include "runtime/program.h"

namespace host {

int Main(int argc, const char* const* argv, const rt::ProgramInfo& program,
         const ProgramGuide& guide = {});

}  // namespace host
