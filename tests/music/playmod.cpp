// playmod: a listening helper for the wavetable player (not one of the toolkit's programs).
// Plays one compressed module through the emulated card until a key is pressed; with the host's
// --record-audio it renders the module to a sound file.
#include "host/main.h"
#include "music/gus.h"
#include "music/module.h"
#include "music/player_state.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"
#include "timer/clock.h"

namespace {

void Body() {
  if (rt::ParamCount() != 1) {
    rt::WriteLn("Usage: playmod FILE");
    rt::Halt(2);
  }
  std::uint16_t port = 0;
  if (!GusDetect(port)) {
    rt::WriteLn("No wavetable card.");
    rt::Halt(1);
  }
  SetClockRate(1000);
  ModuleRecord* module = nullptr;
  std::uint8_t result = LoadModule(rt::ParamStr(1), 0, module);
  if (result != 0) {
    rt::WriteLn(rt::ParamStr(1) + (result == 1 ? ": cannot open the file." : ": not a module."));
    RestoreClock();
    rt::Halt(1);
  }
  PlayingModule = *module;
  GusStart(port);
  rt::WriteLn("Playing " + rt::ParamStr(1) + "; a key stops.");
  rt::ReadKey();
  GusStop();
  FreeModule(module);
  RestoreClock();
}

const rt::ProgramInfo kProgram{
    .name = "PLAYMOD",
    .summary = "Plays a compressed module through the wavetable card until a key is pressed",
    .usage = "FILE",
    .units = {ClockInit, rt::ConsoleInit, MusicInit},
    .body = Body,
};

const host::ProgramGuide kGuide{
    .dir = "../assets",
    .arguments = "DEMO.CMOD",
    .keys = "10:esc",
    .keysSaid = "a key at 10 s stops it",
    .sound = true,
    .dmaCard = false,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
