/*
 * Turns pattern cells and effects into periods, frequencies, volumes and voice requests in
 * GusChannels, without touching the card itself. GusSequencerStart must run before the first
 * GusSequencerTick, which counts TickCounter down and picks a row step or a tick step. A row step
 * reads one cell per channel, loads sample and note and prepares the effect; the tick steps carry
 * that effect on from the stored parameter. A PatternRow of 64 or more makes the next row step
 * call StartPattern, which uses OrderPos and BreakRow.
 */
#include <algorithm>

#include "music/gus_channel.h"
#include "music/player_state.h"
#include "music/tables.h"

ModuleRecord PlayingModule{};
std::uint8_t OrderPos = 0;
std::uint8_t PatternRow = 64;
std::uint16_t MasterVolume = 64;
std::array<GusChannel, 8> GusChannels{};

namespace player {
std::uint16_t Speed = DefaultSpeed;
std::uint16_t TickCounter = 1;
std::uint16_t BreakRow = 0;
std::uint8_t* RowAddress = nullptr;
std::uint32_t TempoIncrement = 0;

std::uint32_t TempoIncrementFor(std::uint8_t tempo) {
  constexpr std::uint32_t kInterruptRate = 1000;
  std::uint32_t t = (2u * tempo) / 5;  // below the rate, so the quotient fits 32 bits
  // Long division of t by 1000 in two 16-bit steps, giving a 32-bit fraction. Tempo 125 gives t =
  // 50, high 3276, remainder 800 and low 52428, so the accumulator wraps about once in 20 calls.
  std::uint32_t high = (t << 16) / kInterruptRate;
  std::uint32_t remainder = (t << 16) % kInterruptRate;
  std::uint32_t low = (remainder << 16) / kInterruptRate;
  return (high << 16) | low;
}
}  // namespace player

namespace {

using player::BreakRow;
using player::RowAddress;
using player::Speed;
using player::TickCounter;

constexpr int kLastRow = 63;

std::uint16_t F(int period) {
  return FrequencyTable[std::clamp(period, 0, static_cast<int>(FrequencyTable.size()) - 1)];
}
int RowMinimum(const GusChannel& c) {
  return PeriodTable[c.finetuneRow][35];
}
int RowMaximum(const GusChannel& c) {
  return PeriodTable[c.finetuneRow][0];
}
std::uint16_t LimitVolume(int volume) {
  return static_cast<std::uint16_t>(volume < 0 ? 0 : volume >= 64 ? 63 : volume);
}

// Moves the period towards the target without passing it: from 428 to 404 at speed 10 it goes 418,
// 408, 404.
void TonePortamento(GusChannel& c, int speed) {
  int period = c.period;
  int target = c.targetPeriod;
  if (period < target) {
    period = std::min(period + speed, target);
  } else if (period > target) {
    period -= speed;
    if (period < target) period = target;  // also below 0
  }
  c.period = static_cast<std::uint16_t>(period);
  c.frequency = F(period);
}

// Swings the frequency around c.period, which stays as it is. Bits 2-6 of the position index the
// sine table and bit 7 gives the sign, so speed 4 adds 16 a tick and takes 16 ticks for a full
// swing.
void Vibrato(GusChannel& c, int speed, int depth) {
  c.vibratoPosition = static_cast<std::uint8_t>(c.vibratoPosition + 4 * speed);
  int d = (SineTable[(c.vibratoPosition >> 2) & 31] * depth) >> 7;
  int q = (c.vibratoPosition & 0x80) ? c.period + d : c.period - d;
  c.frequency = F(std::clamp(q, RowMinimum(c), RowMaximum(c)));
}

void VolumeSlide(GusChannel& c, int x, int y) {
  c.volume = LimitVolume(static_cast<std::int8_t>(c.volume + x - y));
}

void StartNote(GusChannel& c) {
  c.voiceState = kVoiceStartNote;
  c.vibratoPosition = 0;
  c.period = c.targetPeriod;
  c.frequency = F(c.period);
}

void TakeSample(GusChannel& c, int s) {
  const ModuleRecord& m = PlayingModule;
  int i = s - 1;
  c.previousSampleNumber = c.sampleNumber;
  c.sampleNumber = static_cast<std::uint16_t>(s);
  c.volume = LimitVolume(m.Volume[i]);
  c.voiceState = kVoiceSampleChanged;
  c.startAddress = m.GusAddr[i];
  c.finetuneRow = m.FineTune[i] & 15;  // bytes above 15 would lie outside PeriodTable
  c.voiceMode = 0;
  c.end = m.SampleLength[i];
  c.loopStart = m.RepeatStart[i];
  c.loopLength = m.RepeatLength[i];
  if (c.loopLength > 2) {
    c.voiceMode = 8;
    // Play ends where the loop does: start 600 and length 300 in a 1000-byte sample give end 900.
    // A loop reaching past the sample keeps the sample's own end.
    if (c.loopStart + c.loopLength <= m.SampleLength[i]) {
      c.end = static_cast<std::uint16_t>(c.loopStart + c.loopLength);
    }
  }
}

void RowEffect(GusChannel& c) {
  int xx = c.parameter;
  int x = xx >> 4;
  int y = xx & 15;
  switch (c.effect) {
    case 0x0: {
      int n = NoteIndex(c.period);
      const auto& row = PeriodTable[c.finetuneRow];
      c.arpeggioPeriods = {row[n], row[std::min(n + x, 35)], row[std::min(n + y, 35)]};
      break;
    }
    case 0x3:
      if (xx == 0) xx = c.portamentoSpeed;
      c.portamentoSpeed = static_cast<std::uint16_t>(xx);
      c.parameter = static_cast<std::uint8_t>(xx);
      break;
    case 0x4: {
      // A zero nibble keeps the earlier value: parameter 03h after 82h acts as 83h.
      if (y != 0) c.vibratoDepth = static_cast<std::uint8_t>(y);
      if (x != 0) c.vibratoSpeed = static_cast<std::uint8_t>(x << 4);
      c.parameter = static_cast<std::uint8_t>((c.vibratoDepth & 15) | (c.vibratoSpeed & 0xF0));
      break;
    }
    case 0x9: {
      int offset = xx * 256;
      // Parameter 10h asks for byte 4096; in a sample that ends at 3000 it becomes 2999.
      c.sampleOffset = static_cast<std::uint16_t>(c.end == 0 ? 0 : std::min(offset, c.end - 1));
      break;
    }
    case 0xB:
      OrderPos = static_cast<std::uint8_t>(xx);
      // RowStep still adds one, which makes 64, so the other channels finish this row and the next
      // row step starts the new pattern.
      PatternRow = kLastRow;
      break;
    case 0xC:
      c.volume = LimitVolume(xx);
      break;
    case 0xD: {
      PatternRow = kLastRow;
      // The parameter's digits are decimal, so 12h means row 12.
      if (xx >= 0x64) xx = 0x63;
      // D5E and D5F would name rows past the pattern.
      BreakRow = static_cast<std::uint16_t>(std::min(10 * (xx >> 4) + (xx & 15), kLastRow));
      break;
    }
    case 0xE:
      switch (x) {
        case 0x1:
          c.period = static_cast<std::uint16_t>(std::max(c.period - y, RowMinimum(c)));
          break;
        case 0x2:
          c.period = static_cast<std::uint16_t>(std::min(c.period + y, RowMaximum(c)));
          break;
        case 0xA:
          c.volume = static_cast<std::uint16_t>(std::min(c.volume + y, 63));
          break;
        case 0xB:
          c.volume = static_cast<std::uint16_t>(std::max(c.volume - y, 0));
          break;
        default:
          break;
      }
      break;
    case 0xF:
      if (xx >= 1 && xx <= 31) {
        // Setting the counter too makes the new speed count for this row already. Parameter 0 is
        // ignored, since a speed of 0 would wrap the counter below zero.
        Speed = TickCounter = static_cast<std::uint16_t>(xx);
      } else if (xx >= 32) {
        player::TempoIncrement = player::TempoIncrementFor(static_cast<std::uint8_t>(xx));
      }
      break;
    default:
      break;
  }
}

void TickEffect(GusChannel& c) {
  int xx = c.parameter;
  int x = xx >> 4;
  int y = xx & 15;
  switch (c.effect) {
    case 0x0:
      c.frequency = F(c.arpeggioPeriods[c.arpeggioStep]);
      break;
    case 0x1: {
      int period = c.period - xx;
      c.period = static_cast<std::uint16_t>(std::max(period, RowMinimum(c)));
      c.frequency = F(c.period);
      break;
    }
    case 0x2:
      c.period = static_cast<std::uint16_t>(std::min(c.period + xx, RowMaximum(c)));
      c.frequency = F(c.period);
      break;
    case 0x3:
      TonePortamento(c, xx);
      break;
    case 0x4:
      Vibrato(c, x, y);
      break;
    case 0x5:
      VolumeSlide(c, x, y);
      TonePortamento(c, c.portamentoSpeed);
      break;
    case 0x6:
      VolumeSlide(c, x, y);
      Vibrato(c, c.vibratoSpeed >> 4, c.vibratoDepth & 15);
      break;
    case 0xA:
      if (x != 0) {
        c.volume = LimitVolume(c.volume + x);
      } else {
        c.volume = LimitVolume(c.volume - y);
      }
      break;
    case 0xE:
      // TickStep has raised the counter to at least 1, so y = 0 does not match. A retrigger clears
      // the counter and so repeats: at speed 6, y = 2 restarts the sample on ticks 2 and 4.
      if (c.ticksSinceRow != y) break;
      if (x == 0x9) {
        c.ticksSinceRow = 0;
        c.voiceState = kVoiceStartNote;
      } else if (x == 0xC) {
        c.period = 0;
        c.frequency = 0;
      } else if (x == 0xD) {
        StartNote(c);
      }
      break;
    default:
      break;
  }
}

void StartPattern() {
  const ModuleRecord& m = PlayingModule;
  if (OrderPos >= m.SongLength || OrderPos >= m.Orders.size()) {
    OrderPos = m.RestartPos < 120 ? m.RestartPos : 0;
  }
  RowAddress = m.Patterns[m.Orders[OrderPos]] + BreakRow * m.Channels * 4;
  PatternRow = static_cast<std::uint8_t>(BreakRow);
  BreakRow = 0;
  ++OrderPos;
}

void RowStep() {
  if (PatternRow >= 64) StartPattern();
  const std::uint8_t* cell = RowAddress;
  for (int ch = 0; ch < PlayingModule.Channels; ++ch, cell += 4) {
    GusChannel& c = GusChannels[ch];
    // Taken before the cell can change the volume, so SetVolume has the old level to ramp from.
    c.previousVolume = c.volume;
    // Bytes 11h ACh 2Ch 20h mean sample 18, period 428 and effect Ch with parameter 20h, volume
    // 32.
    int s = (cell[0] & 0xF0) + (cell[2] >> 4);
    if (s != 0 && s <= 31) TakeSample(c, s);  // above 31 names no sample of the record
    int period = ((cell[0] & 0x0F) << 8) + cell[1];
    int effect = cell[2] & 0x0F;
    int parameter = cell[3];
    if (period != 0) {
      // Uses the finetune that TakeSample may just have changed. With effects 3 and 5 the voice is
      // not restarted; they slide to this target instead.
      c.targetPeriod = PeriodTable[c.finetuneRow][NoteIndex(period)];
      if (effect != 0x3 && effect != 0x5) {
        bool delayed = effect == 0xE && (parameter >> 4) == 0xD && (parameter & 15) != 0;
        if (delayed) {
          // Cancels TakeSample's request, so the voice is not moved to the new sample before
          // TickEffect starts the note.
          c.voiceState = kVoiceIdle;
        } else {
          StartNote(c);
        }
      }
    }
    c.arpeggioStep = 0;
    c.effect = static_cast<std::uint8_t>(effect);
    c.parameter = static_cast<std::uint8_t>(parameter);
    bool cutOrDelay = effect == 0xE && ((parameter >> 4) == 0xC || (parameter >> 4) == 0xD);
    // Drops the offset that vibrato or arpeggio left in the frequency.
    if (effect >= 7 && !cutOrDelay) c.frequency = F(c.period);
    RowEffect(c);
    c.ticksSinceRow = 0;
  }
  ++PatternRow;
  RowAddress += PlayingModule.Channels * 4;
}

void TickStep() {
  for (int ch = 0; ch < PlayingModule.Channels; ++ch) {
    GusChannel& c = GusChannels[ch];
    c.previousVolume = c.volume;
    ++c.ticksSinceRow;
    c.arpeggioStep = static_cast<std::uint16_t>((c.arpeggioStep + 1) % 3);
    if (c.effect != 0 || c.parameter != 0) TickEffect(c);
  }
}

}  // namespace

void GusSequencerStart() {
  Speed = DefaultSpeed;
  TickCounter = 1;
  OrderPos = 0;
  PatternRow = 64;
  // Every channel starts afresh: records left by an earlier module would make the first note
  // of a sample skip its end and loop registers, and play the old sample's loop.
  GusChannels = {};
  BreakRow = 0;
  player::TempoIncrement = player::TempoIncrementFor(DefaultTempo);
}

void GusSequencerTick() {
  if (--TickCounter == 0) {
    // Reloaded before the row is read, because effect Fh in that row may replace it.
    TickCounter = Speed;
    RowStep();
  } else {
    TickStep();
  }
}
