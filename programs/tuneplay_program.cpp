// TUNEPLAY: plays one compressed module through the wavetable or the DMA sound card until a key
// is pressed.
#include "programs/tuneplay_program.h"

#include "music/module.h"
#include "music/player_control.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"
#include "timer/clock.h"

namespace {

constexpr std::uint16_t kGusClockRate = 1000;
constexpr std::uint16_t kSbClockRate = MixRate / 1024 + 1;

rt::ExitProcedure g_savedExit = nullptr;

// Also reached when a run-time error or the host ends the program while the module plays:
// the sound stops and the timer goes back to the BIOS rate. Both calls do nothing when idle.
void SilenceOnExit() {
  rt::ExitProc = g_savedExit;
  StopModule();
  RestoreClock();
}

void Body() {
  g_savedExit = rt::ExitProc;
  rt::ExitProc = SilenceOnExit;

  rt::WriteLn();
  rt::WriteLn("ZOR Module Player");
  rt::WriteLn("Plays compressed MODules through GUS or Sound Blaster.");
  rt::WriteLn();
  if (rt::ParamCount() != 1) {
    rt::WriteLn("Sytax: TUNEPLAY filename");
    rt::Halt(0);
  }
  DetectCard();
  if (CardType == kNoCard) {
    rt::WriteLn("No GUS & No SB.");
    rt::Halt(1);
  }
  SetClockRate(CardType == kSoundBlaster ? kSbClockRate : kGusClockRate);

  ModuleRecord* module = nullptr;
  if (LoadModule(rt::ParamStr(1), 0, module) != 0) {
    rt::WriteLn("Error loading file.");
    rt::Halt(kTuneplayLoadFailed);
  }
  rt::Write("Soundcard at: ");
  rt::Write(rt::IntToStr(CardPort >> 8));
  rt::Write(rt::IntToStr((CardPort % 256) >> 4));
  rt::WriteLn("0h.");
  StartModule(module);
  rt::ReadKey();
  StopModule();
  FreeModule(module);
  rt::WriteLn("Success!");
  RestoreClock();
}

const rt::ProgramInfo kProgram{
    .name = "TUNEPLAY",
    .summary = "Plays a compressed module through the wavetable or the DMA sound card until a key",
    .usage = "FILENAME",
    .units = {ClockInit, rt::ConsoleInit, MusicInit},
    .body = Body,
};

}  // namespace

const rt::ProgramInfo& TuneplayProgram() {
  return kProgram;
}
