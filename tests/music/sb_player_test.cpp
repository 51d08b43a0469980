// The DMA card's mixer and sequencer, on modules built in code.
#include <gtest/gtest.h>

#include <vector>

#include "music/sb.h"
#include "music/tables.h"
#include "tests/music/sb_harness.h"
#include "tests/music/song_harness.h"

namespace {

using musictest::C;
using musictest::SbHarness;

// The midpoint of unsigned 8-bit output, to which channels add their signed values.
constexpr std::uint8_t kSilence = 0x80;

// `sample` is the raw byte used as index, while `expected` is the signed table entry.
struct VolumeCase {
  int volume;
  int sample;
  int expected;
};

// Sample bytes count as signed and the product rounds down: 64 × 127 = 8128 = 0x1FC0 gives 31, and
// 64 × -1 = -64 gives -1, not 0. Full volume therefore spans -32 to 31.
TEST(SbTables, VolumeTableIsTheHighByteOfTheProduct) {
  BuildVolumeTable();
  const VolumeCase cases[] = {{64, 0x7F, 31}, {64, 0x80, -32}, {64, 0xFF, -1}, {32, 0x7F, 15},
                              {0, 0x7F, 0},   {0, 0x80, 0},    {1, 0xFF, -1},  {63, 0x40, 15}};
  for (const auto& c : cases)
    EXPECT_EQ(VolumeTable[c.volume][c.sample], c.expected) << c.volume << " " << c.sample;
}

// Steps are 41728 / period, rounded down, in 1/256 of a sample byte: 41728 / 428 = 97.5 gives
// 0x61. Entry 0 holds the same value as entry 1, so a channel without a period causes no division
// by zero.
TEST(SbTables, StepTableDividesTheRateOfPeriod428) {
  BuildStepTable();
  EXPECT_EQ(StepTable[0], 41728);
  EXPECT_EQ(StepTable[1], 41728);
  EXPECT_EQ(StepTable[428], 0x61);
  EXPECT_EQ(StepTable[113], 369);
  EXPECT_EQ(StepTable[856], 48);
}

// A channel reading sample 1 one byte per output byte at full volume.
SbChannel OneToOne(const modfile::Module& song, std::uint16_t length) {
  SbChannel c{};
  // Taken from PlayingModule, so the song must have been installed first.
  c.sample = SampleData(PlayingModule, 0);
  c.length = length;
  c.repeatStart = static_cast<std::uint16_t>(song.samples[0].loopStart);
  c.repeatLength = static_cast<std::uint16_t>(song.samples[0].loopLength);
  c.volume = 64;
  c.step = 0x100;
  return c;
}

// Builds a sample whose mixed value tells which byte was read: at volume 64 a byte adds a quarter
// of itself, so (i & 31) × 4 comes out as i & 31.
modfile::Module RampSong(std::size_t bytes, std::uint32_t loopStart, std::uint32_t loopLength) {
  modfile::Module m = musictest::TinySong();
  m.samples[0].data.resize(bytes);
  for (std::size_t i = 0; i < bytes; ++i)
    m.samples[0].data[i] = static_cast<std::uint8_t>((i & 31) * 4);
  m.samples[0].loopStart = loopStart;
  m.samples[0].loopLength = loopLength;
  return m;
}

TEST(SbMixer, SampleWithoutLoopFallsSilentAtItsEndWithinTheTick) {
  SbHarness h;
  modfile::Module song = RampSong(100, 0, 0);
  h.install(song);
  SbChannel c = OneToOne(song, 100);
  // MixChannel adds to what is in the sums, so each run needs them set back to silence.
  MixSums.fill(kSilence);
  MixChannel(c, 441);
  for (int i = 0; i < 441; ++i)
    EXPECT_EQ(MixSums[i], i < 100 ? kSilence + (i & 31) : kSilence) << i;
  MixSums.fill(kSilence);
  // A second tick on the same channel shows that it stays ended instead of reading past the
  // sample.
  MixChannel(c, 441);
  EXPECT_EQ(std::count(MixSums.begin(), MixSums.begin() + 441, kSilence), 441);
}

TEST(SbMixer, LoopOfStart100Length50RepeatsBytes100To149) {
  SbHarness h;
  modfile::Module song = RampSong(150, 100, 50);
  h.install(song);
  SbChannel c = OneToOne(song, 150);
  MixSums.fill(kSilence);
  MixChannel(c, 441);
  for (int i = 0; i < 441; ++i) {
    // The first pass runs from byte 0 to the loop's end at 150, and only then does the 50-byte
    // loop repeat.
    int source = i < 150 ? i : 100 + (i - 150) % 50;
    ASSERT_EQ(MixSums[i], kSilence + (source & 31)) << i;
  }
  // The position names the next byte to read: 291 bytes after the first pass, 291 % 50 = 41, so
  // 141.
  EXPECT_EQ(c.position, 100 + (441 - 150) % 50);
}

TEST(SbMixer, PositionsFarBeyondTheLoopStayInsideTheSample) {
  SbHarness h;
  modfile::Module song = RampSong(150, 100, 50);
  h.install(song);
  SbChannel c = OneToOne(song, 150);
  c.position = 60000;  // a sample changed under a channel that was far into a longer one
  // 2.75 bytes per output byte, so that the wrap also has to cope with a fractional step.
  c.step = 0x2C0;
  MixSums.fill(kSilence);
  MixChannel(c, 441);
  EXPECT_GE(c.position, 100);
  EXPECT_LT(c.position, 150);
}

// Channels playing a constant at full volume (7Fh adds 31, 80h adds -32): the sum is held at 0
// and FFh instead of wrapping round, and what stays in range (every 4-channel sum) is exact.
TEST(SbMixer, LoudChannelsSaturateTheOutputByte) {
  struct Case {
    int channels, high, low;  // channels playing 7Fh, then channels playing 80h
    int expected;
  };
  // The expected byte is 128 + 31 × high - 32 × low, held within 0 to 255: 5 and 3 channels give
  // 128 + 155 - 96 = 187 = 0xBB, while 6 and 0 give 314 and so 0xFF.
  const Case cases[] = {
      {4, 4, 0, 0xFC}, {4, 0, 4, 0x00}, {4, 3, 1, 0xBD}, {6, 6, 0, 0xFF},
      {6, 0, 6, 0x00}, {8, 8, 0, 0xFF}, {8, 0, 8, 0x00}, {8, 5, 3, 0xBB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.high << " x 7Fh, " << c.low << " x 80h");
    SbHarness h;
    modfile::Module song;
    song.channels = c.channels;
    song.addPattern();
    for (int i = 0; i < 2; ++i) {
      song.samples[i].data.assign(4096, i == 0 ? 0x7F : 0x80);
      // Looping the whole constant sample keeps every channel sounding through the measured tick.
      song.samples[i].loopLength = 4096;
    }
    for (int ch = 0; ch < c.high + c.low; ++ch) song.setCell(0, 0, ch, C(428, ch < c.high ? 1 : 2));
    h.install(song);
    h.output(6 * 441);  // the first row plays on the sixth tick
    auto tick = h.output(441);
    EXPECT_EQ(std::count(tick.begin(), tick.end(), c.expected), 441) << int{tick[0]};
  }
}

// Output mixes a tick's bytes before it runs the sequencer. Row 0 is read on the sixth tick, so
// its note is first heard in the seventh buffer.
TEST(SbSequencer, FirstSixTickBuffersAreSilent) {
  SbHarness h;
  modfile::Module song = RampSong(4096, 0, 0);
  song.setCell(0, 0, 0, C(428, 1));
  h.install(song);
  for (int tick = 1; tick <= 6; ++tick) {
    auto buffer = h.output(441);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), kSilence), 441) << "tick " << tick;
  }
  auto seventh = h.output(441);
  // Not zero, because every 32nd byte of the ramp is 0 and mixes to the silence value.
  EXPECT_LT(std::count(seventh.begin(), seventh.end(), kSilence), 441);
}

TEST(SbSequencer, TempoSetsSamplesPerTick) {
  // The counts fit 22050 divided by the whole ticks per second, tempo × 2 / 5: tempo 0x80 gives 51
  // ticks and 432 samples, tempo 0x20 gives 12 ticks and 1837.
  const std::pair<std::uint8_t, std::uint16_t> cases[] = {{0x7D, 441}, {0x80, 432}, {0x20, 1837}};
  for (auto [tempo, samples] : cases) {
    SbHarness h;
    modfile::Module song = musictest::TinySong();
    song.setCell(0, 0, 0, C(0, 0, 0xF, tempo));
    h.install(song);
    EXPECT_EQ(sb::SamplesPerTick, 441);
    h.nextRow();
    EXPECT_EQ(sb::SamplesPerTick, samples) << int{tempo};
    // Drawing exactly one tick of the new length must use the tick buffer up.
    h.output(samples);
    EXPECT_EQ(sb::TickBytesLeft(), 0);
  }
}

TEST(SbSequencer, Arpeggio037StepsBaseThenThirdThenFifth) {
  SbHarness h;
  modfile::Module song = musictest::TinySong();
  song.setCell(0, 0, 0, C(428, 1, 0x0, 0x37));
  h.install(song);
  h.nextRow();
  EXPECT_EQ(SbChannels[0].step, StepTable[428]);
  // The row's own tick plays the base note and the tick after it does so again. Then come 3 and 7
  // semitones up, 360 and 285, and the cycle starts over.
  const int expected[] = {428, 360, 285, 428, 360};
  for (int period : expected) {
    SbTick();
    EXPECT_EQ(SbChannels[0].step, StepTable[period]) << period;
  }
}

TEST(SbSequencer, ArpeggioIndexesStopAtTheLastNote) {
  SbHarness h;
  modfile::Module song = musictest::TinySong();
  song.setCell(0, 0, 0, C(60, 1, 0x0, 0xFF));  // below the table: the last note, +15 beyond it
  h.install(song);
  h.nextRow();
  // Three ticks go through the base note and both offsets, so each index is checked against the
  // table's end.
  for (int i = 0; i < 3; ++i) {
    SbTick();
    EXPECT_EQ(SbChannels[0].step, StepTable[113]);
  }
}

// `start` is set as the sample's volume, and `after` is expected one tick after the row step.
struct VolumeSlideCase {
  std::uint8_t start;
  std::uint8_t effect;
  std::uint8_t param;
  std::uint8_t after;
};

TEST(SbSequencer, VolumeSlidesAndSetVolume) {
  // The high digit slides up and the low one down, within 0 to 64: 3 - 5 stops at 0 and 62 + 5 at
  // 64. Equal digits leave 10 as it is. Effects 5 and 6 slide in the same way, and effect C limits
  // 0x50 = 80 to 64.
  const VolumeSlideCase cases[] = {{3, 0xA, 0x05, 0},   {62, 0xA, 0x50, 64}, {10, 0xA, 0x55, 10},
                                   {10, 0xC, 0x50, 64}, {10, 0x5, 0x05, 5},  {60, 0x6, 0x70, 64}};
  for (const auto& c : cases) {
    SbHarness h;
    modfile::Module song = musictest::TinySong();
    song.samples[0].volume = c.start;
    song.setCell(0, 0, 0, C(428, 1, c.effect, c.param));
    h.install(song);
    h.nextRow();
    SbTick();
    EXPECT_EQ(SbChannels[0].volume, c.after) << int{c.effect} << " " << int{c.param};
  }
}

TEST(SbSequencer, SampleVolumeAbove64IsLimited) {
  SbHarness h;
  modfile::Module song = musictest::TinySong();
  song.samples[0].volume = 99;
  song.setCell(0, 0, 0, C(428, 1));
  h.install(song);
  h.nextRow();
  EXPECT_EQ(SbChannels[0].volume, 64);
}

TEST(SbSequencer, SampleOffsetIsRememberedAndLimitedToTheSample) {
  SbHarness h;
  modfile::Module song = musictest::TinySong();
  song.setCell(0, 0, 0, C(428, 1, 0x9, 0x04));
  song.setCell(0, 1, 0, C(428, 1, 0x9, 0x00));
  song.setCell(0, 2, 0, C(428, 1));
  song.setCell(0, 3, 0, C(428, 1, 0x9, 0x20));  // 8192 into a 4096-byte sample
  h.install(song);
  // The parameter counts 256-byte steps, so 04 is 0x400. A parameter of 00 takes the remembered 04
  // again, a note without the effect starts at 0, and 8192 is cut to the length of 4096.
  const std::uint16_t expected[] = {0x400, 0x400, 0, 4096};
  for (std::uint16_t position : expected) {
    h.nextRow();
    EXPECT_EQ(SbChannels[0].position, position);
  }
}

TEST(SbSequencer, TonePortamentoNoteKeepsThePeriodAndEffect5RestartsIt) {
  SbHarness h;
  modfile::Module song = musictest::TinySong();
  song.setCell(0, 0, 0, C(428, 1));
  song.setCell(0, 1, 0, C(214, 1, 0x3, 0x10));
  song.setCell(0, 2, 0, C(300, 1, 0x5, 0x00));
  h.install(song);
  h.nextRow();
  h.output(2000);  // move the sample on
  h.nextRow();
  // The row step only stores 214 as the target and lets the sample play on; the slide of 0x10 per
  // tick begins with the next tick, giving 412.
  EXPECT_EQ(SbChannels[0].period, 428);
  EXPECT_EQ(SbChannels[0].portamentoTarget, 214);
  EXPECT_NE(SbChannels[0].position, 0);
  SbTick();
  EXPECT_EQ(SbChannels[0].period, 428 - 0x10);
  h.nextRow();
  // With effect 5 the note is taken as an ordinary one: the period jumps to 300 and the sample
  // starts again.
  EXPECT_EQ(SbChannels[0].period, 300);
  EXPECT_EQ(SbChannels[0].position, 0);
}

TEST(SbSequencer, PatternBreakStartsTheNextPatternAtItsRow) {
  SbHarness h;
  modfile::Module song = musictest::TinySong(2);
  // The parameter is read as two decimal digits, so 0x12 means row 12, not 18.
  song.setCell(0, 0, 0, C(0, 0, 0xD, 0x12));
  song.setCell(1, 12, 1, C(428, 1));
  h.install(song);
  h.nextRow();
  h.nextRow();
  // Both counters stand one past what was played, order 1 and row 12.
  EXPECT_EQ(OrderPos, 2);
  EXPECT_EQ(PatternRow, 13);
  EXPECT_EQ(SbChannels[1].period, 428);
}

TEST(SbSequencer, SongWithoutValidRestartStopsAfterItsLastRow) {
  SbHarness h;
  modfile::Module song = musictest::TinySong(3);
  song.restart = 0x7F;
  song.setCell(2, 63, 0, C(428, 1, 0xA, 0x01));
  h.install(song);
  int rows = 0;
  // Time for five patterns where the song has three, so a sequencer that wrapped round would count
  // more than 192 rows.
  for (int tick = 0; tick < 6 * 64 * 5; ++tick) {
    std::uint8_t before = PatternRow;
    SbTick();
    if (PatternRow != before) ++rows;
  }
  EXPECT_EQ(rows, 3 * 64);
  EXPECT_EQ(OrderPos, 127);
  EXPECT_EQ(PatternRow, 64);
  EXPECT_EQ(SbChannels[0].volume, 0);  // the last row's slide keeps running
}

}  // namespace
