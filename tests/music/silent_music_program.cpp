// A program that starts a module with the clock set as its first argument says: a rate for
// SetClockRate, or "none" for no call, as a program of one's own may get it wrong. The module
// (the second argument) plays until a key; then the sound stops and the clock goes back.
#include <cstdlib>
#include <string>

#include "host/main.h"
#include "music/module.h"
#include "music/player_control.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"
#include "timer/clock.h"

namespace {

void Body() {
  if (rt::ParamCount() != 2) {
    rt::WriteLn("Usage: SILENTPROG RATE|none FILENAME");
    rt::Halt(2);
  }
  DetectCard();
  if (CardType == kNoCard) rt::Halt(1);
  std::string rate = rt::ParamStr(1);
  if (rate != "none") SetClockRate(static_cast<std::uint16_t>(std::atoi(rate.c_str())));
  ModuleRecord* module = nullptr;
  if (LoadModule(rt::ParamStr(2), 0, module) != 0) rt::Halt(3);
  StartModule(module);
  rt::ReadKey();
  StopModule();
  FreeModule(module);
  RestoreClock();
}

const rt::ProgramInfo kProgram{
    .name = "SILENTPROG",
    .summary = "Plays a module with the clock rate its first argument gives, until a key",
    .usage = "RATE|none FILENAME",
    .units = {ClockInit, rt::ConsoleInit, MusicInit},
    .body = Body,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram);
}
