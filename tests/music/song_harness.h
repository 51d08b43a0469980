#pragma once
// Tiny modules built in code, installed as the playing module and stepped tick by tick.
#include <cstdint>
#include <vector>

#include "music/gus_sequencer.h"
#include "music/player_state.h"
#include "tools/mod_file.h"

namespace musictest {

// A cell from note period, sample, effect and parameter.
inline modfile::Cell C(std::uint16_t period, std::uint8_t sample = 0, std::uint8_t effect = 0,
                       std::uint8_t param = 0) {
  return {period, sample, effect, param};
}

// A 4-channel module with `patterns` empty patterns in order 0, 1, ...; sample 1 is a
// 4096-byte sample without loop at volume 64, sample 2 loops its 1000 bytes at volume 40.
modfile::Module TinySong(int patterns = 1);

// `song` as PlayingModule, in the fields both players read as the loader fills them: channels,
// orders, patterns (their cells stay where `song` keeps them) and each sample's length, loop and
// volume. Where the samples are, and their fine tune, is each harness's own.
void SetPlayingModule(modfile::Module& song);

// Copies `song` into PlayingModule (pattern cells stay in host memory owned by the harness),
// gives sample i the card address 0x1000 × (i + 1) and starts the sequencer.
class SequencerHarness {
 public:
  explicit SequencerHarness(const modfile::Module& song);
  // Runs one tick and returns channel `ch` after it.
  const GusChannel& tick(int ch = 0);
  const GusChannel& channel(int ch = 0) const { return GusChannels[ch]; }
  // Runs ticks until the row step of the next row has run.
  void nextRow();

 private:
  modfile::Module song_;
};

}  // namespace musictest
