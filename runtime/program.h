#pragma once
// What a program is to the runtime: its name, its units' initialisers in their fixed order and
// its body. Execute runs them on a machine, then the exit chain, and returns the exit code.
#include <string>
#include <vector>

#include "runtime/session.h"

namespace rt {

using UnitInit = void (*)();

struct ProgramInfo {
  std::string name{};     // the DOS program name, e.g. "TUNEPLAY"
  std::string summary{};  // one line for --help
  std::string usage{};    // the program's own arguments, for --help (empty: none)
  std::vector<UnitInit> units{};
  void (*body)() = nullptr;
};

#if !defined(TOOLKIT_DOS)
int Execute(pc::Machine& machine, const ProgramInfo& program, SessionOptions options);
#else
// Runs the program on the PC it was started on (runtime/dos/program.cpp).
int Execute(const ProgramInfo& program);
#endif

}  // namespace rt
