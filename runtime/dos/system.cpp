// The DOS backend's delay and command line.
#include "runtime/system.h"

#include "runtime/dos/start.h"
#include "runtime/files.h"
#include "runtime/keyboard.h"

namespace rt {

void ResetSystemState() {
  ExitProc = nullptr;
  ExitCode = 0;
  RandSeed = 0;
  ClearPendingError();
  ResetFileState();
  ResetKeyboardState();
}

namespace {

// The BIOS's tick count at 0040:006Ch, 18.2 a second.
const volatile std::uint32_t& Ticks() {
  return *reinterpret_cast<const volatile std::uint32_t*>(FarPtr(0x40, 0x6C));
}

const volatile std::uint32_t g_never = 0;
std::uint32_t g_turnsPerMs = 0;  // measured at the first delay that needs the loop

// Counts down `turns`, or until `watch` moves away from `from`; returns the turns left. Both
// the measurement and the delays run through here, so a turn costs the same in each.
__attribute__((noinline)) std::uint32_t Turns(std::uint32_t turns,
                                              const volatile std::uint32_t& watch,
                                              std::uint32_t from) {
  while (turns && watch == from) --turns;
  return turns;
}

// The PSP's command tail: a length byte at 80h, the text after it.
std::string_view Tail() {
  const auto* psp = FarPtr(static_cast<std::uint16_t>(dos::g_base >> 4), 0);
  std::uint8_t n = psp[0x80];
  if (n > 126) n = 126;
  return {reinterpret_cast<const char*>(psp + 0x81), n};
}

// The n-th word of the tail (from 1), or an empty view past the last.
std::string_view Word(std::string_view tail, int n) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  std::size_t i = 0;
  while (true) {
    while (i < tail.size() && blank(tail[i])) ++i;
    if (i == tail.size()) return {};
    std::size_t start = i;
    while (i < tail.size() && !blank(tail[i])) ++i;
    if (--n == 0) return tail.substr(start, i - start);
  }
}

char g_path[80] = "PROGRAM";

// The loop's turns in a millisecond, measured against the BIOS tick (a tick and a half on
// average, once).
void MeasureDelayLoop() {
  // One whole tick, from an edge to the next: 1 193 182 / 65 536 Hz, 54.925 ms.
  std::uint32_t t = Ticks();
  while (Ticks() == t) {
  }
  t = Ticks();
  std::uint32_t perTick = 0xFFFFFFFFu - Turns(0xFFFFFFFFu, Ticks(), t);
  g_turnsPerMs = static_cast<std::uint32_t>(std::uint64_t{perTick} * 1000 / 54925);
  if (g_turnsPerMs == 0) g_turnsPerMs = 1;
}

}  // namespace

namespace dos {

char* ProgramPath() {
  // The environment's strings end with an empty one; a count word and the path follow.
  const auto* psp = FarPtr(static_cast<std::uint16_t>(dos::g_base >> 4), 0);
  auto env = static_cast<std::uint16_t>(psp[0x2C] | psp[0x2D] << 8);
  if (env == 0) return g_path;
  const char* e = reinterpret_cast<const char*>(FarPtr(env, 0));
  std::uint32_t i = 0;
  while (i < 32768 && (e[i] || e[i + 1])) ++i;
  if (i >= 32768 || e[i + 2] == 0) return g_path;
  const char* path = e + i + 4;
  std::uint32_t n = 0;
  while (n + 1 < sizeof g_path && path[n]) {
    g_path[n] = path[n];
    ++n;
  }
  g_path[n] = 0;
  return g_path;
}

}  // namespace dos

// The AT BIOS's wait (int 15h, AH=86h, microseconds in CX:DX), which keeps to its own clock
// whatever the program does to the interval timer; where it is missing, a measured loop.
void Delay(std::uint16_t ms) {
  if (ms == 0) return;
  Registers r;
  std::uint32_t us = std::uint32_t{ms} * 1000;
  r.setAh(0x86);
  r.cx = static_cast<std::uint16_t>(us >> 16);
  r.dx = static_cast<std::uint16_t>(us);
  Intr(0x15, r);
  if (!r.carry) return;
  if (g_turnsPerMs == 0) MeasureDelayLoop();
  for (std::uint16_t i = 0; i < ms; ++i) Turns(g_turnsPerMs, g_never, 0);
}

int ParamCount() {
  std::string_view tail = Tail();
  int n = 0;
  while (!Word(tail, n + 1).empty()) ++n;
  return n;
}

std::string ParamStr(int n) {
  if (n == 0) return dos::ProgramPath();
  if (n < 0) return {};
  return std::string(Word(Tail(), n));
}

}  // namespace rt
