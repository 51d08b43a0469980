/*
 * Plays tiny songs tick by tick through the sequencer and compares channel state with worked-out
 * values, after first checking the lookup tables those values come from. A test places cells in a
 * TinySong, hands it to a SequencerHarness, and steps with tick, or with nextRow to reach the next
 * row's first tick. The playing position and the channels are globals, so tests read them directly
 * and sometimes write them. Setting voiceState to idle stands in for the voice update, which does
 * not run here, so that a later start request can be told from an old one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "music/gus_channel.h"
#include "music/player_state.h"
#include "music/tables.h"
#include "tests/music/song_harness.h"

namespace {

using musictest::C;
using musictest::SequencerHarness;
using musictest::TinySong;

std::uint16_t F(int period) {
  return FrequencyTable[period];
}

// Frequencies of channel 0 on the row tick and the `ticks` ticks after it.
std::vector<std::uint16_t> Frequencies(SequencerHarness& h, int ticks) {
  std::vector<std::uint16_t> out;
  // The bound is inclusive, so the result has ticks + 1 entries: Frequencies(h, 5) covers a whole
  // row at speed 6.
  for (int i = 0; i <= ticks; ++i) out.push_back(h.tick().frequency);
  return out;
}

TEST(GusTables, MatchTheirDefinitions) {
  BuildFrequencyTable();
  // Period times frequency stays near 118,100: 113 × 1045 = 118085 and 428 × 276 = 118128. Halving
  // the period from 856 to 428 therefore doubles the frequency from 138 to 276.
  EXPECT_EQ(F(113), 1045);
  EXPECT_EQ(F(428), 276);
  EXPECT_EQ(F(856), 138);
  // 907 is the longest period of the tuning, 856 × 2^(1/12) = 906.9 at finetune -8. The shortest
  // works out near 107.8, so 107 lies outside and reads 0.
  EXPECT_EQ(F(907), 130);
  EXPECT_EQ(F(107), 0);
  // A period between two notes takes the lower note: 114 lies between 120 (note 34) and 113 (note
  // 35) and gives 34. Periods below 113 stay on note 35.
  EXPECT_EQ(NoteIndexTable[0], 35);
  EXPECT_EQ(NoteIndexTable[113], 35);
  EXPECT_EQ(NoteIndexTable[114], 34);
  EXPECT_EQ(NoteIndexTable[428], 12);
  EXPECT_EQ(NoteIndexTable[809], 0);
  EXPECT_EQ(NoteIndexTable[856], 0);
  // The table is one half-wave of 32 steps peaking at 255: entry 1 is 255 × sin(π / 32) = 24.99,
  // rounded to 25, and entry 31 mirrors it.
  EXPECT_EQ(SineTable[1], 25);
  EXPECT_EQ(SineTable[16], 255);
  EXPECT_EQ(SineTable[31], 25);
  EXPECT_EQ(PanTable(6)[4], 9);
  EXPECT_EQ(PanTable(8)[7], 6);
}

// The period table as data against equal temperament: row f (finetune f, rows 8-15 for -8 to -1)
// note n lies near 856 x 2^-((n + f / 8) / 12), each row falls note by note, and each note's
// periods fall as the finetune rises. A slip in any one entry breaks one of the three.
TEST(GusTables, PeriodTableFollowsTheTuning) {
  constexpr double kCentsAllowed = 10;  // rounding to whole periods costs up to 9 near 113
  auto finetuneOf = [](int row) { return row < 8 ? row : row - 16; };
  for (int row = 0; row < 16; ++row)
    for (int note = 0; note < 36; ++note) {
      SCOPED_TRACE(testing::Message() << "finetune " << finetuneOf(row) << " note " << note);
      const int period = PeriodTable[row][note];
      // Row 0 note 12 gives 856 / 2 = 428; row 8 note 0 gives 906.9.
      const double ideal = 856.0 * std::exp2(-(note + finetuneOf(row) / 8.0) / 12.0);
      // 1200 × log2 of a ratio is its size in cents, so one limit serves both long and short
      // periods.
      EXPECT_LT(std::abs(1200.0 * std::log2(period / ideal)), kCentsAllowed) << period;
      if (note > 0) {
        EXPECT_LT(period, PeriodTable[row][note - 1]);
      }
      // The next finetune up: row 0 follows row 15, row 8 starts the column.
      if (row != 7) {
        // Equality is allowed because an eighth of a semitone near 113 is only about 0.8 of a
        // period, so neighbouring rows can round to the same number. Row 7 is left out since its
        // successor, row 8, jumps back to the lowest tuning.
        EXPECT_LE(PeriodTable[(row + 1) % 16][note], period);
      }
    }
}

TEST(GusSequencer, SpeedSetsTicksPerRowAndFxxSetsSpeedOrTempo) {
  auto song = TinySong();
  song.setCell(0, 1, 0, C(0, 0, 0xF, 0x03));
  SequencerHarness h(song);
  std::vector<int> rowTicks;
  for (int t = 1; t <= 16; ++t) {
    // PatternRow moves only on the tick that plays a row, so comparing it before and after a tick
    // finds the row ticks.
    std::uint8_t row = PatternRow;
    h.tick();
    if (PatternRow != row) rowTicks.push_back(t);
  }
  // Rows 0 at tick 1, 1 at 7 (speed 6), then every 3 ticks after F03.
  EXPECT_EQ(rowTicks, (std::vector<int>{1, 7, 10, 13, 16}));

  EXPECT_EQ(player::TempoIncrementFor(125), 0x0CCCCCCCu);
  struct Case {
    std::uint8_t tempo;
    std::uint32_t ticksPerSecond;
  };
  // Ticks per second are tempo × 2 / 5 with the fraction dropped: 0x80 is 128, giving 51.2 and so
  // 51; 0x20 gives 12.8 and so 12.
  for (Case c : {Case{0x80, 51}, Case{0x7E, 50}, Case{0x20, 12}, Case{0xFF, 102}}) {
    // The increment is ticks per millisecond as a 32-bit binary fraction. The shift needs 64 bits,
    // as 50 << 32 does not fit in 32.
    auto expected = static_cast<std::uint32_t>((std::uint64_t{c.ticksPerSecond} << 32) / 1000);
    EXPECT_EQ(player::TempoIncrementFor(c.tempo), expected) << int(c.tempo);
  }
  auto tempoSong = TinySong();
  tempoSong.setCell(0, 0, 2, C(0, 0, 0xF, 0x80));
  SequencerHarness t(tempoSong);
  t.tick();
  EXPECT_EQ(player::TempoIncrement, player::TempoIncrementFor(0x80));
  EXPECT_EQ(player::Speed, 6) << "F80 is a tempo";
}

TEST(GusSequencer, NotesAreRequantisedToTheSampleFinetune) {
  struct Case {
    std::uint8_t finetune;
    std::uint16_t cellPeriod;
    std::uint16_t played;
  };
  // The cell's period picks a note, and the finetune row supplies the period played: 428 is note
  // 12, which is 413 in row 5 and 453 in row 8. Only the low four bits of the finetune count, so
  // 0x15 plays like 5. Periods outside the range land on the end notes, 856 and 113.
  for (Case c : {Case{5, 428, 413}, Case{0, 428, 428}, Case{8, 428, 453}, Case{0x15, 428, 413},
                 Case{0, 1000, 856}, Case{0, 100, 113}}) {
    auto song = TinySong();
    song.samples[0].finetune = c.finetune;
    song.setCell(0, 0, 0, C(c.cellPeriod, 1));
    SequencerHarness h(song);
    const GusChannel& ch = h.tick();
    EXPECT_EQ(ch.period, c.played) << int(c.finetune) << " " << c.cellPeriod;
    EXPECT_EQ(ch.frequency, F(c.played));
    EXPECT_EQ(ch.voiceState, kVoiceStartNote);
  }
}

TEST(GusSequencer, ArpeggioCyclesBaseXAndY) {
  auto song = TinySong();
  // 428 is note 12, so x = 4 gives note 16 (339) and y = 7 gives note 19 (285). The cycle starts
  // again on every third tick.
  song.setCell(0, 0, 0, C(428, 1, 0x0, 0x47));
  SequencerHarness h(song);
  EXPECT_EQ(Frequencies(h, 5),
            (std::vector<std::uint16_t>{F(428), F(339), F(285), F(428), F(339), F(285)}));
  auto high = TinySong();  // indexes past the last note stay on it
  // 120 is note 34; adding 15 would reach 49 and adding 1 reaches 35, the last note.
  high.setCell(0, 0, 0, C(120, 1, 0x0, 0xF1));
  SequencerHarness hh(high);
  EXPECT_EQ(Frequencies(hh, 2), (std::vector<std::uint16_t>{F(120), F(113), F(113)}));
}

TEST(GusSequencer, VolumeEffectsStayWithin0And63) {
  struct Case {
    std::uint8_t startVolume;
    std::uint8_t effect, param;
    int ticks;
    std::uint16_t volume;
  };
  // Cxx and the fine slides act on the row tick, hence 0 further ticks, while the other slides act
  // on the ticks after it: 30 with A02 is 30 - 5 × 2 = 20. Sums past an end stop there, so 2 - 15
  // gives 0 and 60 + 15 gives 63. A sample volume of 64 is also brought down to 63.
  for (Case c : {Case{10, 0xC, 0x40, 0, 63}, Case{10, 0xC, 0x20, 0, 32}, Case{2, 0xA, 0x0F, 1, 0},
                 Case{60, 0xA, 0xF0, 1, 63}, Case{30, 0xA, 0x02, 5, 20}, Case{64, 0x0, 0x00, 0, 63},
                 Case{60, 0xE, 0xAF, 0, 63}, Case{3, 0xE, 0xB5, 0, 0}, Case{62, 0x5, 0x30, 1, 63},
                 Case{1, 0x6, 0x05, 1, 0}}) {
    auto song = TinySong();
    song.samples[0].volume = c.startVolume;
    song.setCell(0, 0, 0, C(428, 1, c.effect, c.param));
    SequencerHarness h(song);
    h.tick();
    for (int i = 0; i < c.ticks; ++i) h.tick();
    EXPECT_EQ(h.channel().volume, c.volume)
        << int(c.startVolume) << " " << std::hex << int(c.effect) << int(c.param);
  }
}

TEST(GusSequencer, SampleOffsetIsLimitedToTheEnd) {
  struct Case {
    int sample;
    std::uint8_t param;
    std::uint16_t offset;
  };
  // Sample 1: 4096 bytes, no loop; sample 2 loops 200 + 800, so it ends at 1000.
  for (Case c :
       {Case{1, 0x20, 4095}, Case{1, 0x08, 0x800}, Case{2, 0x02, 0x200}, Case{2, 0x04, 999}}) {
    auto song = TinySong();
    song.setCell(0, 0, 0, C(428, static_cast<std::uint8_t>(c.sample), 0x9, c.param));
    SequencerHarness h(song);
    EXPECT_EQ(h.tick().sampleOffset, c.offset) << c.sample << " " << int(c.param);
  }
}

TEST(GusSequencer, JumpsAndBreaksChooseTheNextRow) {
  struct Case {
    std::uint8_t b, d;  // parameters; 0xFF: effect absent
    int order, row;
  };
  // The break parameter is read as two decimal digits, tens × 10 + ones, and held to 63: 0x12 is
  // row 12, and 0x5E is 5 × 10 + 14 = 64, so 63. With both effects on a row, the jump chooses the
  // order and the break the row.
  for (Case c : {Case{0x05, 0x12, 5, 12}, Case{0xFF, 0x99, 1, 63}, Case{0xFF, 0x64, 1, 63},
                 Case{0xFF, 0x5E, 1, 63}, Case{0xFF, 0x00, 1, 0}, Case{0x03, 0xFF, 3, 0}}) {
    auto song = TinySong(6);
    if (c.b != 0xFF) song.setCell(0, 0, 1, C(0, 0, 0xB, c.b));
    if (c.d != 0xFF) song.setCell(0, 0, 2, C(0, 0, 0xD, c.d));
    // Mark every row of every pattern with its pattern and row.
    for (int p = 0; p < 6; ++p) {
      // Marks go up to 5 × 10 + 9 = 59, below the volume limit of 63, so none is clamped into
      // another. Row 0 carries no mark, which is why the volume check below skips it.
      for (int r = 1; r < 64; ++r)
        song.setCell(p, r, 3, C(0, 0, 0xC, static_cast<std::uint8_t>(p * 10 + r % 10)));
    }
    SequencerHarness h(song);
    h.nextRow();  // row 0 of order 0
    h.nextRow();  // the next row played
    // Both position counters already point one past the row being played.
    EXPECT_EQ(OrderPos, c.order + 1) << std::hex << int(c.b) << " " << int(c.d);
    EXPECT_EQ(PatternRow, c.row + 1);
    if (c.row > 0) {
      EXPECT_EQ(h.channel(3).volume, c.order * 10 + c.row % 10);
    }
  }
}

TEST(GusSequencer, SongContinuesAtRestartOrAtZero) {
  struct Case {
    std::uint8_t restart;
    std::vector<int> orders;
  };
  // Restart 127 lies beyond the three orders, so the song goes back to 0.
  for (const Case& c :
       {Case{1, {0, 1, 2, 1, 2, 1}}, Case{127, {0, 1, 2, 0, 1, 2}}, Case{0, {0, 1, 2, 0, 1, 2}}}) {
    auto song = TinySong(3);
    song.restart = c.restart;
    SequencerHarness h(song);
    std::vector<int> played;
    for (int i = 0; i < 6; ++i) {
      h.nextRow();
      played.push_back(OrderPos - 1);
      PatternRow = 63;  // skip to the end of the pattern
      // A counter of 1 makes the next sequencer tick begin a row, so row 63 plays without ticking
      // through those before it.
      player::TickCounter = 1;
      GusSequencerTick();
      // Row 64 is one past the last, so the next row has to come from the next order.
      PatternRow = 64;
      player::TickCounter = 1;
    }
    EXPECT_EQ(played, c.orders) << int(c.restart);
  }
}

TEST(GusSequencer, TonePortamentoSlidesWithoutRestarting) {
  auto song = TinySong();
  song.setCell(0, 0, 0, C(428, 1));
  song.setCell(0, 1, 0, C(404, 0, 0x3, 0x0A));
  song.setCell(0, 2, 0, C(0, 0, 0x3, 0x00));    // remembered speed
  song.setCell(0, 3, 0, C(428, 0, 0x5, 0x01));  // with a volume slide down
  SequencerHarness h(song);
  h.nextRow();
  GusChannels[0].voiceState = kVoiceIdle;  // the voice update's part
  h.nextRow();
  const GusChannel& c = h.channel();
  EXPECT_EQ(c.voiceState, kVoiceIdle) << "3xx does not restart the sample";
  EXPECT_EQ(c.period, 428);
  EXPECT_EQ(c.targetPeriod, 404);
  std::vector<int> periods;
  for (int i = 0; i < 5; ++i) periods.push_back(h.tick().period);
  // 408 - 10 would pass the target, so the slide ends on 404 and stays. The row tick itself left
  // the period at 428.
  EXPECT_EQ(periods, (std::vector<int>{418, 408, 404, 404, 404}));
  h.nextRow();  // row 2: target stays, speed remembered
  h.nextRow();  // row 3: back up to 428
  std::uint16_t volume = h.channel().volume;
  // 404 + 10: 5xy takes its slide speed from the earlier 30A, and its own parameter only moves the
  // volume.
  EXPECT_EQ(h.tick().period, 414);
  EXPECT_EQ(h.channel().volume, volume - 1);
}

TEST(GusSequencer, SlidesStopAtTheRowLimits) {
  struct Case {
    std::uint16_t note;
    std::uint8_t effect, param;
    std::uint16_t after2;
  };
  // The row tick does not slide, so two steps are seen: 428 - 2 × 16 = 396 and 428 + 2 × 3 = 434.
  // The large steps would leave the finetune 0 row and stop at its ends, 113 and 856.
  for (Case c : {Case{120, 0x1, 0xFF, 113}, Case{428, 0x1, 0x10, 396}, Case{800, 0x2, 0xFF, 856},
                 Case{428, 0x2, 0x03, 434}}) {
    auto song = TinySong();
    song.setCell(0, 0, 0, C(c.note, 1, c.effect, c.param));
    SequencerHarness h(song);
    h.tick();
    h.tick();
    const GusChannel& ch = h.tick();
    EXPECT_EQ(ch.period, c.after2) << c.note << " " << int(c.effect);
    EXPECT_EQ(ch.frequency, F(c.after2));
  }
}

TEST(GusSequencer, FineSlidesMoveThePeriodButNotTheFrequency) {
  auto song = TinySong();
  song.setCell(0, 0, 0, C(428, 1, 0xE, 0xC1));  // cut on tick 1: period 0
  song.setCell(0, 1, 0, C(0, 0, 0xE, 0x13));    // fine slide up from 0: the row minimum
  song.setCell(0, 2, 0, C(0, 0, 0xE, 0x24));
  SequencerHarness h(song);
  h.tick();
  EXPECT_EQ(h.tick().period, 0);
  EXPECT_EQ(h.channel().frequency, 0);
  h.nextRow();
  EXPECT_EQ(h.channel().period, 113);
  EXPECT_EQ(h.channel().frequency, 0);
  h.nextRow();
  // The slide down starts from the limited period: 113 + 4.
  EXPECT_EQ(h.channel().period, 117);
}

TEST(GusSequencer, VibratoSwingsAroundThePeriod) {
  auto song = TinySong();
  // Speed 4 advances the position by 16 a tick and depth 8 scales the sine. The table index is
  // position / 4, so position 16 reads entry 4, which is 98.
  song.setCell(0, 0, 0, C(428, 1, 0x4, 0x48));
  song.setCell(0, 1, 0, C(0, 0, 0x4, 0x00));  // remembered speed and depth
  SequencerHarness h(song);
  // Position +16 a tick: sine 98, 180, 236, 255 × 8 / 128 = 6, 11, 14, 15.
  EXPECT_EQ(Frequencies(h, 4),
            (std::vector<std::uint16_t>{F(428), F(422), F(417), F(414), F(413)}));
  // Only the frequency swings; the stored period stays put. This sixth tick reaches position 80,
  // whose offset of 14 is what row 1 then holds.
  EXPECT_EQ(h.tick().period, 428);
  h.tick();  // row 1
  EXPECT_EQ(h.channel().parameter, 0x48);
  EXPECT_EQ(h.channel().frequency, F(428 - 14)) << "a row without a note keeps the frequency";
  // Positions 96, 112, 128 (the other half-wave), 144.
  EXPECT_EQ(Frequencies(h, 3), (std::vector<std::uint16_t>{F(417), F(422), F(428), F(434)}));
}

TEST(GusSequencer, CutDelayAndRetrigger) {
  struct Case {
    std::uint8_t param;
    int tick;  // the tick on which the effect acts; 0: on the row
  };
  for (Case c : {Case{0xC3, 3}, Case{0xD2, 2}, Case{0xD0, 0}, Case{0x94, 4}}) {
    auto song = TinySong();
    song.setCell(0, 0, 0, C(428, 1, 0xE, c.param));
    SequencerHarness h(song);
    // Ticks 0 to 5 are exactly one row at speed 6, so nothing from row 1 mixes in.
    for (int t = 0; t <= 5; ++t) {
      const GusChannel& ch = h.tick();
      bool acted = t >= c.tick;
      switch (c.param >> 4) {
        case 0xC:
          EXPECT_EQ(ch.frequency, acted ? 0 : F(428)) << t;
          break;
        case 0xD:
          EXPECT_EQ(ch.voiceState, t == c.tick ? kVoiceStartNote : kVoiceIdle) << t;
          // A delayed note leaves the period untouched until its tick, so a fresh channel still
          // shows 0.
          EXPECT_EQ(ch.period, acted ? 428 : 0) << t;
          break;
        default:
          EXPECT_EQ(ch.voiceState == kVoiceStartNote, t == 0 || t == c.tick) << t;
      }
      // Cleared after every tick, so a start seen on tick t was requested on tick t.
      GusChannels[0].voiceState = kVoiceIdle;  // the voice update's part
    }
  }
}

TEST(GusSequencer, SampleNumberAloneChangesSampleWithoutNote) {
  auto song = TinySong();
  song.setCell(0, 0, 0, C(428, 1));
  song.setCell(0, 1, 0, C(0, 2));
  SequencerHarness h(song);
  h.tick();
  GusChannels[0].voiceState = kVoiceIdle;
  h.nextRow();
  const GusChannel& c = h.channel();
  EXPECT_EQ(c.voiceState, kVoiceSampleChanged);
  EXPECT_EQ(c.sampleNumber, 2);
  EXPECT_EQ(c.previousSampleNumber, 1);
  EXPECT_EQ(c.volume, 40);
  EXPECT_EQ(c.voiceMode, 8);
  EXPECT_EQ(c.end, 1000);
  EXPECT_EQ(c.loopStart, 200);
  EXPECT_EQ(c.startAddress, 0x2000u);
  EXPECT_EQ(c.period, 428);
}

// A cell can name samples up to 255; the record has 31. A number above 31 names no sample, so
// the cell plays as if its sample field were 0, with or without a note.
TEST(GusSequencer, SampleNumbersAbove31AreIgnored) {
  auto afterSecondRow = [](int period, int sample) {
    auto song = TinySong();
    // C20 sets volume 32, which differs from sample 2's own 40, so a wrongly reloaded sample would
    // show in the volume.
    song.setCell(0, 0, 0, C(428, 2, 0xC, 0x20));
    song.setCell(0, 1, 0, C(static_cast<std::uint16_t>(period), static_cast<std::uint8_t>(sample)));
    SequencerHarness h(song);
    h.tick();
    GusChannels[0].voiceState = kVoiceIdle;
    h.nextRow();
    const GusChannel& c = h.channel();
    return std::vector<int>{c.sampleNumber,
                            c.previousSampleNumber,
                            c.volume,
                            c.voiceState,
                            c.voiceMode,
                            c.end,
                            c.loopStart,
                            c.loopLength,
                            static_cast<int>(c.startAddress),
                            c.finetuneRow,
                            c.period,
                            c.frequency};
  };
  for (int period : {0, 214}) {
    const std::vector<int> unnamed = afterSecondRow(period, 0);
    // 32 is the first number past the record; 33 would turn into sample 1 if only its low five
    // bits were used.
    for (int sample : {32, 33, 0x80, 0xF0, 0xFF}) {
      EXPECT_EQ(afterSecondRow(period, sample), unnamed) << period << " " << sample;
    }
  }
}

}  // namespace
