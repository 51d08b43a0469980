// Running a program on DOS: the units' initialisers, the body, the exit chain and the message of
// a run-time error, as the emulated runtime's Execute does; Halt jumps back here instead of
// unwinding.
#include "runtime/program.h"

#include "runtime/console.h"
#include "runtime/cpu.h"
#include "runtime/dos/start.h"
#include "runtime/system.h"

extern "C" [[noreturn]] void DosExit(int status);

namespace rt {

namespace {

dos::JumpBuffer g_back;
bool g_running = false;  // a Guarded step is under way
int g_haltCode = 0;

// Runs `step`; false when it halted, with `code` its status.
template <typename Step>
__attribute__((noinline)) bool Guarded(Step step, int& code) {
  bool outer = g_running;
  dos::JumpBuffer saved = g_back;
  g_running = true;
  if (dos::dos_setjmp(&g_back) == 0) {
    step();
    g_back = saved;
    g_running = outer;
    return true;
  }
  g_back = saved;
  g_running = outer;
  code = g_haltCode;
  return false;
}

}  // namespace

void Halt(int code) {
  dos::LeaveHandlers();
  // Before the program's run (a static constructor) there is nothing to go back to.
  if (!g_running) DosExit(code);
  g_haltCode = code;
  dos::dos_longjmp(&g_back, 1);
}

int Execute(const ProgramInfo& program) {
  ResetSystemState();
  int code = 0;
  Guarded(
      [&] {
        for (UnitInit init : program.units) init();
        if (program.body) program.body();
      },
      code);
  ExitCode = code;
  // An interrupted handler never returned; the program's end runs with interrupts on.
  Sti();
  // Each exit procedure takes itself off the chain before it runs; one that halts ends only
  // itself, and the chain goes on.
  while (ExitProc) {
    ExitProcedure p = ExitProc;
    ExitProc = nullptr;
    int c = ExitCode;
    if (!Guarded(p, c)) ExitCode = c;
  }
  if (ErrorPending()) {
    // In pieces that need no heap: the error may be that the heap is full. (The emulated
    // runtime builds the line in the host's memory, PendingErrorMessage.)
    Guarded(
        [] {
          Write("Runtime error ");
          Write(IntToStr(PendingErrorCode()));
          Write(" at ");
          Write(PendingErrorAddress());
          WriteLn(".");
        },
        code);
    ClearPendingError();
  }
  return ExitCode;
}

}  // namespace rt
