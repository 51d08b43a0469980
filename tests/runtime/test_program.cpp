// Prints a greeting, waits for a key and ends: a digit key gives that exit code, 'h' asks the
// heap for more than it has (run-time error 203), 'e' shows an extended key's two reads.
#include "host/main.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"

namespace {

void Body() {
  rt::WriteLn("Hello from the test program.");
  rt::Write("Params:");
  for (int i = 1; i <= rt::ParamCount(); ++i) {
    rt::Write(" ");
    rt::Write(rt::ParamStr(i));
  }
  rt::WriteLn();
  rt::Write("Press a key: ");
  char c = rt::ReadKey();
  if (c == 0) {
    rt::WriteLn("extended key " + rt::IntToStr(static_cast<unsigned char>(rt::ReadKey())));
    rt::Halt(0);
  }
  rt::WriteLn(std::string("got '") + c + "'");
  if (c >= '0' && c <= '9') rt::Halt(c - '0');
  if (c == 'h')
    rt::GetMem(0xFFF0), rt::GetMem(0xFFF0), rt::GetMem(0xFFF0), rt::GetMem(0xFFF0),
        rt::GetMem(0xFFF0), rt::GetMem(0xFFF0), rt::GetMem(0xFFF0), rt::GetMem(0xFFF0),
        rt::GetMem(0xFFF0), rt::GetMem(0xFFF0);
}

const rt::ProgramInfo kProgram{
    .name = "TESTPROG",
    .summary = "Prints, waits for a key and exits with the digit pressed",
    .usage = "[WORDS...]",
    .units = {rt::ConsoleInit},
    .body = Body,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram);
}
