// Any module the parser accepts, played through both players for a few hundred sequencer ticks,
// each on its emulated card with the card's sound rendered: no read or write outside the
// record's tables, the samples and the card's memory; finite sound; the clock driver and the
// card given back on stop, the heap whole after the module is freed.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/dos_sandbox.h"
#include "fuzz/module_feed.h"
#include "music/gus.h"
#include "music/module.h"
#include "music/module_stream.h"
#include "music/player_control.h"
#include "music/sb.h"
#include "runtime/heap.h"
#include "runtime/system.h"
#include "tests/pc/sound/sound_capture.h"
#include "timer/clock.h"

namespace {

// Six seconds: 300 ticks at the default tempo, more when the module raises it.
constexpr pc::Nanos kPlayTime = 6 * pc::kNanosPerSecond;

void Play(pc::Machine& machine, std::uint8_t card, std::uint16_t port, std::uint16_t irq) {
  CardType = card;
  CardPort = port;
  CardIrq = irq;
  SetClockRate(card == kGus ? gus::kInterruptRate : sb::kPollRate);
  ModuleRecord* module = &LoadingModule;
  StartModule(module);
  fuzz::Require(ModulePlaying(), "the module did not start");
  const std::vector<float> sound = audiotest::Capture(machine, kPlayTime);
  StopModule();
  RestoreClock();
  fuzz::Require(ClockRate == 0, "the clock driver stayed installed");
  for (float v : sound) fuzz::Require(std::isfinite(v), "sound that is not a number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DosSandbox sandbox(fuzz::DosSandbox::Cards::kBoth);
  const std::uint32_t heapAtStart = rt::MemAvail();
  try {
    fuzz::ParseInBlocks(data, size);
    if (ModuleParsed) {
      std::uint16_t gusPort = 0, sbPort = 0, sbIrq = 0;
      fuzz::Require(GusDetect(gusPort), "no wavetable card found");
      fuzz::Require(SbDetect(sbPort, sbIrq), "no DMA card found");
      Play(sandbox.machine(), kGus, gusPort, 0);
      Play(sandbox.machine(), kSoundBlaster, sbPort, sbIrq);
    }
    FreeModuleBlocks(LoadingModule);
    fuzz::Require(rt::MemAvail() == heapAtStart, "heap not given back");
    fuzz::Require(sandbox.session().heap().blocksInUse() == 0, "blocks left allocated");
  } catch (const rt::HaltRequest& halt) {
    fuzz::Require(halt.code == 203, "the module ended the program with another error than 203");
  }
  return 0;
}
