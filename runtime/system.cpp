/*
 * Halting, delay and the command line for the emulated machine, plus the reset of the runtime's
 * global state.
 */
#include "runtime/system.h"

#include "pc/machine.h"
#include "runtime/files.h"
#include "runtime/keyboard.h"
#include "runtime/session.h"

namespace rt {

void ResetSystemState() {
  ExitProc = nullptr;
  ExitCode = 0;
  RandSeed = 0;
  ClearPendingError();
  ResetFileState();
  ResetKeyboardState();
}

void Halt(int code) {
  // Unwinds to Run in program.cpp, which turns it into the exit code.
  throw HaltRequest{code};
}

void Delay(std::uint16_t ms) {
  Machine().advance(pc::Nanos{ms} * pc::kNanosPerMilli);
}

int ParamCount() {
  return static_cast<int>(Session::Current().options().params.size());
}

std::string ParamStr(int n) {
  const auto& opts = Session::Current().options();
  if (n == 0) return "C:\\" + opts.programName + ".EXE";
  if (n < 0 || n > static_cast<int>(opts.params.size())) return {};
  // Parameters count from 1: ParamStr(1) is params[0].
  return opts.params[static_cast<std::size_t>(n - 1)];
}

}  // namespace rt
