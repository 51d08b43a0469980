// The parts of system.h that both backends share: the exit chain's variables, the pending
// run-time error and the random generator. Halt, Delay and the command line are each backend's
// (system.cpp here, dos/system.cpp for DOS).
#include "runtime/console.h"
#include "runtime/cpu.h"
#include "runtime/error_address.h"
#include "runtime/system.h"

namespace rt {

ExitProcedure ExitProc = nullptr;
int ExitCode = 0;
std::uint32_t RandSeed = 0;

namespace {
bool g_errorPending = false;
int g_errorCode = 0;
std::string g_errorAddress;
}  // namespace

void RunError(int code, std::source_location where) {
  g_errorPending = true;
  g_errorCode = code;
  g_errorAddress = ErrorAddress(where);
  Halt(code);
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
std::string PendingErrorMessage() {
  return "Runtime error " + IntToStr(g_errorCode) + " at " + g_errorAddress + ".";
}
void ClearPendingError() {
  g_errorPending = false;
  g_errorCode = 0;
  g_errorAddress.clear();
}

void Randomize() {
  Registers r;
  r.setAh(0x2C);
  Intr(0x21, r);
  RandSeed = (std::uint32_t{r.cx} << 16) | r.dx;
}

std::uint16_t Random(std::uint16_t n) {
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<std::uint16_t>((std::uint64_t{RandSeed} * n) >> 32);
}

double Random() {
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed / 4294967296.0;
}

}  // namespace rt
