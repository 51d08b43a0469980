#include "runtime/program.h"

#include "pc/machine.h"
#include "runtime/console.h"
#include "runtime/cpu.h"
#include "runtime/session.h"
#include "runtime/system.h"

namespace rt {

namespace {

// Runs `step`, turning the ways a program can end into an exit code.
template <typename Step>
bool Run(Step step, int& code) {
  try {
    step();
    return true;
  } catch (const HaltRequest& h) {
    code = h.code;
  } catch (const pc::MachineStop& s) {
    code = s.status;
  }
  return false;
}

}  // namespace

int Execute(pc::Machine& machine, const ProgramInfo& program, SessionOptions options) {
  if (options.programName.empty() || options.programName == "PROGRAM")
    options.programName = program.name;
  Session session(machine, std::move(options));
  int code = 0;
  Run(
      [&] {
        for (UnitInit init : program.units) init();
        if (program.body) program.body();
      },
      code);
  ExitCode = code;
  // An interrupted handler never returned; the program's end runs with interrupts on.
  machine.sti();
  // Each exit procedure takes itself off the chain before it runs; one that halts ends only
  // itself, and the chain goes on.
  while (ExitProc) {
    ExitProcedure p = ExitProc;
    ExitProc = nullptr;
    int c = ExitCode;
    if (!Run(p, c)) ExitCode = c;
  }
  if (ErrorPending()) {
    Run([&] { WriteLn(PendingErrorMessage()); }, code);
    ClearPendingError();
  }
  return ExitCode;
}

}  // namespace rt
