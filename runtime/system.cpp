/*
 * Holds the program-wide state of a run and the services around it. Halt and RunError leave by
 * throwing HaltRequest; RunError first stores the code and address in globals, since the message
 * is written only after the stack has unwound. ResetSystemState also clears the file and keyboard
 * state.
 */
#include "runtime/system.h"

#include "pc/machine.h"
#include "runtime/cpu.h"
#include "runtime/error_address.h"
#include "runtime/files.h"
#include "runtime/keyboard.h"
#include "runtime/session.h"

namespace rt {

ExitProcedure ExitProc = nullptr;
int ExitCode = 0;
std::uint32_t RandSeed = 0;

namespace {
bool g_errorPending = false;
int g_errorCode = 0;
std::string g_errorAddress;
}  // namespace

void ResetSystemState() {
  ExitProc = nullptr;
  ExitCode = 0;
  RandSeed = 0;
  ClearPendingError();
  ResetFileState();
  ResetKeyboardState();
}

void Halt(int code) {
  throw HaltRequest{code};
}

void RunError(int code, std::source_location where) {
  g_errorPending = true;
  g_errorCode = code;
  g_errorAddress = ErrorAddress(where);
  throw HaltRequest{code};
}

bool ErrorPending() {
  return g_errorPending;
}
int PendingErrorCode() {
  return g_errorCode;
}
std::string PendingErrorAddress() {
  return g_errorAddress;
}
void ClearPendingError() {
  g_errorPending = false;
  g_errorCode = 0;
  g_errorAddress.clear();
}

void Delay(std::uint16_t ms) {
  Machine().advance(pc::Nanos{ms} * pc::kNanosPerMilli);
}

void Randomize() {
  pc::Registers r;
  r.setAh(0x2C);
  Intr(0x21, r);
  // Hour, minute, second and hundredths fill one byte each: 13:05:30.25 gives 0x0D051E19.
  RandSeed = (std::uint32_t{r.cx} << 16) | r.dx;
}

std::uint16_t Random(std::uint16_t n) {
  RandSeed = RandSeed * 134775813u + 1u;
  // Takes the seed as a fraction of 2^32 and scales it by n in 64 bits: a seed of 0x80000000 with
  // n = 6 gives 3.
  return static_cast<std::uint16_t>((std::uint64_t{RandSeed} * n) >> 32);
}

double Random() {
  RandSeed = RandSeed * 134775813u + 1u;
  // The largest seed is 2^32 - 1, so the result stays below 1.
  return RandSeed / 4294967296.0;
}

int ParamCount() {
  return static_cast<int>(Session::Current().options().params.size());
}

std::string ParamStr(int n) {
  const auto& opts = Session::Current().options();
  if (n == 0) return "C:\\" + opts.programName + ".EXE";
  // Parameters count from 1; a number outside the list gives an empty string.
  if (n < 0 || n > static_cast<int>(opts.params.size())) return {};
  return opts.params[static_cast<std::size_t>(n - 1)];
}

}  // namespace rt
