#pragma once
// A module built in code, made the playing module of the DMA card's player with its samples in
// emulated memory, as StartModule and SbStart would leave it.
#include <cstdint>

#include "music/sb.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "tools/mod_file.h"

namespace musictest {

// A machine without sound cards, for tests that install stand-ins.
inline pc::MachineConfig NoCards() {
  return {.sound = {.wavetablePort = {}, .dmaCard = {}}};
}

class SbHarness {
 public:
  SbHarness();
  // Installs `song` (patterns stay in host memory owned by the harness) and starts the
  // sequencer and the tables.
  void install(const modfile::Module& song);
  // Runs sequencer ticks until the row step of the next row has run.
  void nextRow();
  // Mixes and sequences `count` output bytes.
  std::vector<std::uint8_t> output(std::uint16_t count);
  pc::Machine& machine() { return machine_; }

 private:
  pc::Machine machine_;
  rt::Session session_;
  modfile::Module song_;
};

}  // namespace musictest
