/*
 * Makes a module built in code play through the DMA card's player. install copies the song, moves
 * its sample bytes into emulated memory, builds the tables and starts the sequencer. After that,
 * nextRow only steps ticks, while output mixes as well.
 */
#include "tests/music/sb_harness.h"

#include <algorithm>

#include "runtime/cpu.h"
#include "runtime/heap.h"
#include "tests/music/song_harness.h"

namespace musictest {

SbHarness::SbHarness() : machine_(NoCards()), session_(machine_) {}

void SbHarness::install(const modfile::Module& song) {
  // PlayingModule will point at this copy's pattern cells, so it has to live as long as the
  // harness.
  song_ = song;
  SetPlayingModule(song_);
  ModuleRecord& r = PlayingModule;
  for (int i = 0; i < 31; ++i) {
    const modfile::Sample& s = song_.samples[i];
    if (s.data.empty()) continue;
    std::uint8_t* block = rt::GetMem(static_cast<std::uint32_t>(s.data.size()));
    std::copy(s.data.begin(), s.data.end(), block);
    pc::SegOff where = rt::SegOfs(block);
    r.SampleSeg[i] = where.segment;
    r.SampleOfs[i] = where.offset;
  }
  BuildStepTable();
  BuildVolumeTable();
  SbSequencerStart();
  // FillOutput starts from an empty tick buffer.
  while (sb::TickBytesLeft() != 0) {
    std::uint8_t sink[4096];
    FillOutput(sink, sb::TickBytesLeft());
  }
}

void SbHarness::nextRow() {
  std::uint8_t row = PatternRow;
  std::uint8_t order = OrderPos;
  // The limit of 256 ticks ends the loop when a song never leaves its row.
  for (int guard = 0; guard < 256 && PatternRow == row && OrderPos == order; ++guard) SbTick();
}

std::vector<std::uint8_t> SbHarness::output(std::uint16_t count) {
  std::vector<std::uint8_t> out(count);
  FillOutput(out.data(), count);
  return out;
}

}  // namespace musictest
