/*
 * Builds small modules and installs them in the global PlayingModule for the harnesses to play.
 * SetPlayingModule leaves out where the samples are; SequencerHarness adds card addresses and fine
 * tunes, starts the wavetable sequencer and steps it.
 */
#include "tests/music/song_harness.h"

#include "music/tables.h"

namespace musictest {

modfile::Module TinySong(int patterns) {
  modfile::Module m;
  m.songLength = static_cast<std::uint8_t>(patterns);
  for (int p = 0; p < patterns; ++p) {
    m.addPattern();
    m.orders[p] = static_cast<std::uint8_t>(p);
  }
  m.samples[0].data.assign(4096, 0x10);
  m.samples[1].data.assign(1000, 0x20);
  m.samples[1].volume = 40;
  // The loop runs to the sample's last byte: 200 + 800 = 1000.
  m.samples[1].loopStart = 200;
  m.samples[1].loopLength = 800;
  return m;
}

void SetPlayingModule(modfile::Module& song) {
  ModuleRecord& r = PlayingModule;
  r = ModuleRecord{};
  r.Channels = static_cast<std::uint8_t>(song.channels);
  r.SongLength = song.songLength;
  // With a song length of 2, a restart at 1 is kept and one at 2 becomes 127.
  r.RestartPos = song.restart < song.songLength ? song.restart : 127;
  r.Orders = song.orders;
  for (std::size_t p = 0; p < song.patterns.size(); ++p) r.Patterns[p] = song.patterns[p].data();
  for (int i = 0; i < 31; ++i) {
    const modfile::Sample& s = song.samples[i];
    r.SampleLength[i] = static_cast<std::uint16_t>(s.data.size());
    r.RepeatStart[i] = static_cast<std::uint16_t>(s.loopStart);
    r.RepeatLength[i] = static_cast<std::uint16_t>(s.loopLength);
    r.Volume[i] = s.volume;
  }
}

SequencerHarness::SequencerHarness(const modfile::Module& song) : song_(song) {
  BuildFrequencyTable();
  SetPlayingModule(song_);
  ModuleRecord& r = PlayingModule;
  for (int i = 0; i < 31; ++i) {
    // Samples lie 0x1000 bytes apart, just enough for TinySong's 4096-byte first sample.
    r.GusAddr[i] = 0x1000u * static_cast<std::uint32_t>(i + 1);
    r.FineTune[i] = song_.samples[i].finetune;
  }
  // These are globals, so values from an earlier test could otherwise carry over.
  GusChannels = {};
  player::BreakRow = 0;
  GusSequencerStart();
}

const GusChannel& SequencerHarness::tick(int ch) {
  GusSequencerTick();
  return GusChannels[ch];
}

void SequencerHarness::nextRow() {
  std::uint8_t row = PatternRow;
  std::uint8_t order = OrderPos;
  while (PatternRow == row && OrderPos == order) GusSequencerTick();
}

}  // namespace musictest
