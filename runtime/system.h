#pragma once
// Program control and the small services of the runtime: halt and run-time errors, the
// exit-procedure chain, delay, random numbers and the command line.
#include <cstdint>
#include <source_location>
#include <string>

namespace rt {

// What the emulated backend's Halt throws to unwind the program to the runtime's entry point.
// (The DOS backend is built without exceptions; its Halt jumps back there and leaves the
// program's frames as they are.)
struct HaltRequest {
  int code;
};

using ExitProcedure = void (*)();

// The exit chain: a unit saves the procedure installed here, installs its own, and puts the
// saved one back when its own runs, so that the chain goes on.
extern ExitProcedure ExitProc;
extern int ExitCode;

[[noreturn]] void Halt(int code = 0);
// Ends the program with "Runtime error N at SSSS:OOOO." and exit code N.
[[noreturn]] void RunError(int code, std::source_location where = std::source_location::current());
// Set by RunError until the message has been written.
bool ErrorPending();
int PendingErrorCode();
std::string PendingErrorAddress();
// "Runtime error N at SSSS:OOOO."
std::string PendingErrorMessage();
void ClearPendingError();

// Waits `ms` milliseconds of virtual time; interrupts keep running.
void Delay(std::uint16_t ms);

// Random numbers: a 32-bit linear congruential generator, deterministic for one seed.
extern std::uint32_t RandSeed;
void Randomize();                       // seeds from the DOS time of day
std::uint16_t Random(std::uint16_t n);  // 0 <= result < n (0 when n is 0)
double Random();

int ParamCount();
std::string ParamStr(int n);  // 0: the program's path

// Back to the start-of-program state; the session does this when it begins.
void ResetSystemState();

}  // namespace rt
