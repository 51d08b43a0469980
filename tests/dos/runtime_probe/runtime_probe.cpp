// RTPROBE: the DOS runtime's services checked from inside a DOS program, one line each, for a
// test to compare with expected.txt. Run as `RTPROBE one  two<Tab>three`; it ends with run-time
// error 203 on purpose (status 203), after its exit procedures.
#include <cstdint>
#include <string>
#include <vector>

#include "host/main.h"
#include "runtime/console.h"
#include "runtime/cpu.h"
#include "runtime/heap.h"
#include "runtime/system.h"

namespace {

void Line(const std::string& name, const std::string& value) {
  rt::WriteLn(name + ": " + value);
}

std::string Yes(bool b) {
  return b ? "yes" : "no";
}

std::string Hex(std::uint32_t v) {
  std::string s;
  for (int i = 7; i >= 0; --i) s += "0123456789ABCDEF"[(v >> (4 * i)) & 15];
  return s;
}

rt::ExitProcedure g_saved = nullptr;
int g_calls = 0;

void LastExit() {
  rt::ExitProc = g_saved;
  Line("exit chain goes on after a halt in it", Yes(rt::ExitCode == 7));
  rt::ExitCode = 0;
  // Error 203 with nothing left to build its message from: it comes after the chain anyway.
  while (rt::MaxAvail() > 0) rt::GetMem(rt::MaxAvail());
  rt::GetMem(1);
}

void HaltingExit() {
  rt::ExitProc = LastExit;
  rt::Halt(7);
}

void Body() {
  Line("params", rt::IntToStr(rt::ParamCount()) + " [" + rt::ParamStr(1) + "] [" + rt::ParamStr(2) +
                     "] [" + rt::ParamStr(3) + "] [" + rt::ParamStr(4) + "]");
  std::string self = rt::ParamStr(0);
  Line("program path ends with RTPROBE.COM",
       Yes(self.size() >= 11 && self.substr(self.size() - 11) == "RTPROBE.COM"));

  // The heap: blocks come back, sizes are checked, the largest block can be had.
  std::uint32_t largest = rt::MaxAvail();
  std::uint8_t* a = rt::GetMem(70000);  // past 64 KiB: flat pointers
  std::uint8_t* b = rt::GetMem(10);
  for (std::uint32_t i = 0; i < 70000; ++i) a[i] = static_cast<std::uint8_t>(i * 7);
  bool intact = true;
  for (std::uint32_t i = 0; i < 70000; ++i)
    intact = intact && a[i] == static_cast<std::uint8_t>(i * 7);
  Line("a block past 64 KiB holds its bytes", Yes(intact));
  rt::FreeMem(a, 70000);
  rt::FreeMem(b, 10);
  Line("heap whole again after freeing", Yes(rt::MaxAvail() == largest));
  std::uint8_t* all = rt::GetMem(largest);
  bool tookAll = all != nullptr && rt::MaxAvail() == 0;
  rt::FreeMem(all, largest);
  Line("largest free block can be taken", Yes(tookAll));
  std::vector<std::string> words;
  for (int i = 0; i < 200; ++i) words.push_back(std::string(50, 'w') + rt::IntToStr(i));
  Line("C++ library on the heap", words[199].substr(48));

  // Arithmetic the compiler leaves to the runtime.
  std::uint64_t n = 0x0123456789ABCDEFull;
  volatile std::uint64_t d = 1000003, big = 0x1234567890ull;
  volatile std::int64_t neg = -81985529216486895ll, seven = 7;
  Line("64-bit division", rt::IntToStr(static_cast<std::int64_t>(n / d)) + " " +
                              rt::IntToStr(static_cast<std::int64_t>(n % d)) + " " +
                              rt::IntToStr(static_cast<std::int64_t>(n / big)) + " " +
                              rt::IntToStr(neg / seven) + " " + rt::IntToStr(neg % seven));

  // The same generator as the emulated runtime's.
  rt::RandSeed = 12345;
  std::string r;
  for (int i = 0; i < 5; ++i) r += (i ? " " : "") + rt::IntToStr(rt::Random(1000));
  Line("random from seed 12345", r);

  // A software interrupt into a C++ handler: registers in, registers and flags out; chaining
  // to the handler before it; the vector's first value back at the end.
  std::uint32_t before = *reinterpret_cast<volatile std::uint32_t*>(rt::FarPtr(0, 0x60 * 4));
  rt::InterruptHandler old = rt::GetIntVec(0x60);
  rt::SetIntVec(0x60, [](rt::Registers& regs) {
    ++g_calls;
    regs.ax = static_cast<std::uint16_t>(regs.bx + regs.cx);
    regs.carry = true;
  });
  rt::InterruptHandler first = rt::GetIntVec(0x60);
  rt::SetIntVec(0x60, [first](rt::Registers& regs) {
    ++g_calls;
    regs.bx = static_cast<std::uint16_t>(regs.bx * 2);
    first(regs);
  });
  rt::Registers regs;
  regs.bx = 20;
  regs.cx = 3;
  rt::Intr(0x60, regs);
  Line("int 60h through two C++ handlers",
       rt::IntToStr(regs.ax) + " carry " + Yes(regs.carry) + " calls " + rt::IntToStr(g_calls));
  rt::SetIntVec(0x60, old);
  std::uint32_t after = *reinterpret_cast<volatile std::uint32_t*>(rt::FarPtr(0, 0x60 * 4));
  Line("vector 60h back as it was", Yes(after == before));

  // DOS through Intr: the version, and a far pointer's way to segment:offset and back.
  regs = {};
  regs.ax = 0x3000;
  rt::Intr(0x21, regs);
  Line("DOS 3 or later", Yes(regs.al() >= 3));
  rt::SegOff video = rt::SegOfs(rt::FarPtr(0xA000, 0x1234));
  Line("FarPtr(A000h:1234h) as segment:offset",
       Hex(std::uint32_t{video.segment} << 16 | video.offset));

  // Below the program's segment (the BIOS data area): the tick count moves during a delay.
  auto ticks = [] { return *reinterpret_cast<volatile std::uint32_t*>(rt::FarPtr(0x40, 0x6C)); };
  std::uint32_t t0 = ticks();
  rt::Delay(250);
  std::uint32_t passed = ticks() - t0;
  Line("BIOS ticks during Delay(250)", Yes(passed >= 3 && passed <= 6));

  g_saved = rt::ExitProc;
  rt::ExitProc = HaltingExit;
}

const rt::ProgramInfo kProgram{
    .name = "RTPROBE",
    .summary = "Checks the DOS runtime's services from inside a DOS program",
    .usage = "ARGS...",
    .units = {rt::ConsoleInit},
    .body = Body,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram);
}
