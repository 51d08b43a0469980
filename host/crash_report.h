#pragma once
// A crash of the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) says so in one line on
// standard error, "NAME: crashed: SIGSEGV (invalid memory access) in DrawChar": the signal and
// the innermost function of the program itself (its own code, the toolkit, the runtime and the
// machine are all one binary; the C library's frames are passed over to their caller), named
// from the binary's own symbol table. The temporary files of unfinished outputs are removed
// first. Then whatever handled the signal before takes over, and with the default the signal
// ends the process as it would have: the status a shell shows is 128 + its number, with a core
// dump where those are enabled. Under the sanitizers, whose handlers are in place already, the
// line comes and then the sanitizer's own report, with the whole stack, and its exit status; a
// fault the sanitizer catches before it becomes a signal gives only its report (the temporary
// files are removed all the same).
//
// The handler does only what is safe in one, short of the unwinder: the symbol table is read
// from a mapping of /proc/self/exe made when the crash comes, names are decoded in place.
#include <cstddef>
#include <string>

namespace host {

// Takes the crash signals over, keeping what was there to hand over to. Called again (after a
// front end installed handlers of its own), it takes them back, keeping those.
void ReportCrashes(const std::string& programName);

// The function's name for `mangled` (a symbol table's name), written into `out` with its end
// marked by a 0: namespaces and classes kept, parameters and templates left out
// ("_ZN2pc3Vga5writeEjh" → "pc::Vga::write"). What it cannot decode is kept as it is.
// Async-signal-safe. For the tests.
void FunctionName(const char* mangled, char* out, std::size_t size);

}  // namespace host
