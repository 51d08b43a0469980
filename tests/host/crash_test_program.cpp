// A program that crashes on purpose, after a key (so that recordings have begun): the way is
// its first argument. Each crash happens in a function of its own name, or in the toolkit.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/text.h"
#include "host/main.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"

namespace {

volatile int gZero = 0;
volatile int gSeven = 7;
int* volatile gNowhere = nullptr;

[[gnu::noinline]] void CrashByNullPointer() {
  *gNowhere = 1;
}

[[gnu::noinline]] void CrashByDivision() {
  gZero = gSeven / gZero;
}

[[gnu::noinline]] void CrashByTrap() {
  __builtin_trap();
}

// A mapping past the end of its file: touching it is a bus error.
[[gnu::noinline]] void CrashByBusError() {
  std::FILE* f = std::tmpfile();
  if (!f) return;
  auto* p =
      static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, ::fileno(f), 0));
  if (p == MAP_FAILED) return;
  gZero = p[0];
}

[[gnu::noinline]] void CrashByAbort() {
  std::abort();
}

[[gnu::noinline]] int CrashByDeepRecursion(int depth) {
  if (depth == gZero - 1) return 0;  // never: it only keeps the compiler from seeing no end
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return CrashByDeepRecursion(depth + 1) + frame[0];
}

void Body() {
  const std::string how = rt::ParamStr(1);
  rt::ReadKey();
  if (how == "drawtext") DrawText(0, 0, "no mode set", 15);  // the font is not set up yet
  if (how == "null") CrashByNullPointer();
  if (how == "fpe") CrashByDivision();
  if (how == "ill") CrashByTrap();
  if (how == "bus") CrashByBusError();
  if (how == "abort") CrashByAbort();
  if (how == "stack") CrashByDeepRecursion(0);
}

const rt::ProgramInfo kProgram{
    .name = "CRASHPROG",
    .summary = "Crashes on purpose after a key: drawtext, null, fpe, ill, bus, abort or stack",
    .usage = "HOW",
    .units = {},
    .body = Body,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram);
}
