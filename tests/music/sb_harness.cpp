/*
 * Turns a module built in code into the global PlayingModule and drives the DMA card's sequencer
 * and mixer by hand, without a card or clock interrupts. Installing copies the song, points the
 * record at it, builds the tables and starts the sequencer; only then can rows be stepped or
 * output be drawn. Player state is global, so one harness at a time makes sense.
 */
#include "tests/music/sb_harness.h"

#include <algorithm>

#include "runtime/cpu.h"
#include "runtime/heap.h"

namespace musictest {

SbHarness::SbHarness() : machine_(NoCards()), session_(machine_) {}

void SbHarness::install(const modfile::Module& song) {
  song_ = song;
  ModuleRecord& r = PlayingModule;
  r = ModuleRecord{};
  r.Channels = static_cast<std::uint8_t>(song_.channels);
  r.SongLength = song_.songLength;
  r.RestartPos = song_.restart < song_.songLength ? song_.restart : 127;
  r.Orders = song_.orders;
  // Points into song_, not the caller's module, so the harness must outlive the playing.
  for (std::size_t p = 0; p < song_.patterns.size(); ++p) r.Patterns[p] = song_.patterns[p].data();
  for (int i = 0; i < 31; ++i) {
    const modfile::Sample& s = song_.samples[i];
    r.SampleLength[i] = static_cast<std::uint16_t>(s.data.size());
    r.RepeatStart[i] = static_cast<std::uint16_t>(s.loopStart);
    r.RepeatLength[i] = static_cast<std::uint16_t>(s.loopLength);
    r.Volume[i] = s.volume;
    // An empty sample keeps the zero segment and offset of the cleared record.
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
  // The bound ends the loop once a finished song no longer moves its row or order.
  for (int guard = 0; guard < 256 && PatternRow == row && OrderPos == order; ++guard) SbTick();
}

std::vector<std::uint8_t> SbHarness::output(std::uint16_t count) {
  std::vector<std::uint8_t> out(count);
  FillOutput(out.data(), count);
  return out;
}

}  // namespace musictest
