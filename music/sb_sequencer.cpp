/*
 * Plays a module tick by tick, turning pattern cells into each channel's sample, volume and
 * playback step. SbSequencerStart resets the shared position and timing, then SbTick counts ticks
 * down: when the count runs out, RowStep passes the row's cells to PlayCell and RowEffect, and on
 * the ticks between, TickEffect carries on the effect stored in the channel. A PatternRow of 64
 * tells the next row step to load a pattern from the order list, which is how start, jump and
 * break all work.
 */
#include <algorithm>

#include "music/sb.h"
#include "music/tables.h"

std::array<SbChannel, 8> SbChannels{};

namespace sb {
std::uint8_t Speed = DefaultSpeed;
std::uint8_t TickCounter = DefaultSpeed;
std::uint8_t Tempo = DefaultTempo;
std::uint8_t BreakRow = 0;
std::uint8_t* RowAddress = nullptr;
std::uint16_t SamplesPerTick = 441;

// 103 / 256 is close to 24 / 60: tempo 125 gives 12875 >> 8 = 50 ticks a second. The tempo must be
// at least 3, since 2 makes the divisor 0; effect 0xF passes 32 or more.
std::uint16_t SamplesPerTickFor(std::uint8_t tempo) {
  return static_cast<std::uint16_t>(MixRate / ((103u * tempo) >> 8));
}
}  // namespace sb

namespace {

using sb::BreakRow;
using sb::RowAddress;

constexpr int kMinPeriod = 113;
constexpr int kMaxPeriod = 856;
constexpr int kLastNote = 35;
constexpr int kLastRow = 63;
constexpr int kMaxVolume = 64;

std::uint8_t Param(const SbChannel& c) {
  return static_cast<std::uint8_t>(c.effect);
}
int EffectNumber(const SbChannel& c) {
  return c.effect >> 8;
}
void SetParam(SbChannel& c, std::uint8_t value) {
  c.effect = static_cast<std::uint16_t>((c.effect & 0xFF00) | value);
}
std::uint16_t StepOf(int period) {
  return StepTable[std::clamp(period, 0, kMaxPeriod)];
}

// The first note whose row-0 period the given one reaches; periods below the table count as
// its last note.
int NoteAtOrBelow(int period) {
  const auto& row = PeriodTable[0];
  for (int k = 0; k <= kLastNote; ++k)
    if (period >= row[k]) return k;
  return kLastNote;
}

// The low digit is taken off and floored at 0 before the high digit is added: volume 2 with 0x35
// goes to 0, then to 3.
void VolumeSlide(SbChannel& c, std::uint8_t xy) {
  int v = c.volume - (xy & 0x0F);
  if (v < 0) v = 0;
  v += xy >> 4;
  c.volume = static_cast<std::uint8_t>(std::min(v, kMaxVolume));
}

void TonePortamento(SbChannel& c, int speed) {
  int period = c.period;
  int target = c.portamentoTarget;
  if (period == target) return;
  period = period > target ? std::max(period - speed, target) : std::min(period + speed, target);
  c.period = static_cast<std::uint16_t>(period);
  c.step = StepOf(period);
}

// Only the step moves; c.period stays as the centre for the next tick. Bit 7 of the position picks
// the half wave, and the 8-bit wrap closes the cycle. With 0x48, position 0 becomes 16, table
// index 4, and the step is taken 6 periods higher.
void Vibrato(SbChannel& c, std::uint8_t xy) {
  c.vibratoPosition = static_cast<std::uint8_t>(c.vibratoPosition + 4 * (xy >> 4));
  int d = (SineTable[(c.vibratoPosition >> 2) & 31] * (xy & 0x0F)) >> 7;
  int q = (c.vibratoPosition & 0x80) ? c.period - d : c.period + d;
  c.step = StepOf(std::clamp(q, kMinPeriod, kMaxPeriod));
}

void TickEffect(SbChannel& c) {
  std::uint8_t xx = Param(c);
  switch (EffectNumber(c)) {
    case 0x0:
      c.step = c.arpeggioSteps[c.arpeggioIndex];
      c.arpeggioIndex = static_cast<std::uint16_t>((c.arpeggioIndex + 1) % 3);
      break;
    case 0x1:
      c.period = static_cast<std::uint16_t>(std::max(c.period - xx, kMinPeriod));
      c.step = StepOf(c.period);
      break;
    case 0x2:
      c.period = static_cast<std::uint16_t>(std::min(c.period + xx, kMaxPeriod));
      c.step = StepOf(c.period);
      break;
    case 0x3:
      TonePortamento(c, xx);
      break;
    case 0x4:
      Vibrato(c, xx);
      break;
    case 0x5:
      VolumeSlide(c, xx);
      TonePortamento(c, c.portamentoSpeed);
      break;
    case 0x6:
      VolumeSlide(c, xx);
      Vibrato(c, c.vibratoParameter);
      break;
    case 0xA:
      VolumeSlide(c, xx);
      break;
    default:
      break;
  }
}

void RowEffect(SbChannel& c, bool noteGiven) {
  std::uint8_t xx = Param(c);
  switch (EffectNumber(c)) {
    case 0x0: {
      // The three steps are worked out once per row for TickEffect to cycle through: note 12 with
      // 0x47 gives notes 12, 16 and 19. Notes past 35 are held at 35.
      int k = NoteAtOrBelow(c.period);
      const auto& row = PeriodTable[0];
      c.arpeggioSteps = {StepOf(row[k]), StepOf(row[std::min(k + (xx >> 4), kLastNote)]),
                         StepOf(row[std::min(k + (xx & 0x0F), kLastNote)])};
      c.arpeggioIndex = 0;
      break;
    }
    case 0x3:
      if (xx == 0) xx = c.portamentoSpeed;
      c.portamentoSpeed = xx;
      // Written back because TickEffect reads the speed from the effect word, where a 0 would stop
      // the slide.
      SetParam(c, xx);
      break;
    case 0x4: {
      // Each digit falls back to its last value on its own: 0x40 after 0x35 becomes 0x45.
      std::uint8_t depth = (xx & 0x0F) ? (xx & 0x0F) : (c.vibratoParameter & 0x0F);
      std::uint8_t speed = (xx & 0xF0) ? (xx & 0xF0) : (c.vibratoParameter & 0xF0);
      c.vibratoParameter = static_cast<std::uint8_t>(speed | depth);
      SetParam(c, c.vibratoParameter);
      if (noteGiven) c.vibratoPosition = 0;
      break;
    }
    case 0x9: {
      if (xx == 0) xx = c.offsetParameter;
      c.offsetParameter = xx;
      // Beyond the end the mixer would read past the sample; the end itself is silent for a
      // sample without a loop and wraps into the loop otherwise.
      c.position = static_cast<std::uint16_t>(std::min<int>(xx * 256, c.length));
      break;
    }
    case 0xB:
      OrderPos = xx;
      PatternRow = 64;
      break;
    case 0xC:
      c.volume = static_cast<std::uint8_t>(std::min<int>(xx, kMaxVolume));
      break;
    case 0xD:
      // The digits are read as decimal: 0x23 means row 23, and 0x99 is held to 63. OrderPos is
      // left alone, so 0xB on the same row still chooses the pattern.
      BreakRow = static_cast<std::uint8_t>(std::min(10 * (xx >> 4) + (xx & 0x0F), kLastRow));
      PatternRow = 64;
      break;
    case 0xF:
      if (xx == 0) break;
      if (xx < 32) {
        // SbTick has already reloaded the counter with the old speed, so it is set as well and the
        // new speed counts from this row.
        sb::Speed = sb::TickCounter = xx;
      } else {
        sb::Tempo = xx;
        sb::SamplesPerTick = sb::SamplesPerTickFor(xx);
      }
      break;
    default:
      break;
  }
}

// The bytes 0x11 0xAC 0x2C 0x20 unpack to sample 18, period 428 and effect 0xC20. Sample number 0,
// or one above 31, keeps the channel's current sample; with effect 0x3 a period only becomes the
// target to slide to.
void PlayCell(SbChannel& c, const std::uint8_t* cell) {
  const ModuleRecord& m = PlayingModule;
  int period = std::min(((cell[0] & 0x0F) << 8) | cell[1], kMaxPeriod);
  c.effect = static_cast<std::uint16_t>(((cell[2] & 0x0F) << 8) | cell[3]);
  int s = (cell[0] & 0xF0) | (cell[2] >> 4);
  if (s != 0 && s <= 31) {
    int i = s - 1;
    c.volume = static_cast<std::uint8_t>(std::min<int>(m.Volume[i], kMaxVolume));
    c.sample = SampleData(m, i);
    c.length = c.sample ? m.SampleLength[i] : 0;
    c.repeatStart = m.RepeatStart[i];
    c.repeatLength = m.RepeatLength[i];
  }
  if (period != 0) {
    c.portamentoTarget = static_cast<std::uint16_t>(period);
    if (EffectNumber(c) != 0x3) {
      c.period = static_cast<std::uint16_t>(period);
      c.step = StepTable[period];
      c.position = 0;
    }
  }
  // Runs last, so that a volume or offset effect overrides what the sample and note have just set.
  if (c.effect != 0) RowEffect(c, period != 0);
}

void RowStep() {
  const ModuleRecord& m = PlayingModule;
  if (PatternRow >= 64) {
    if (OrderPos >= m.SongLength) {
      OrderPos = m.RestartPos;
      if (OrderPos >= m.SongLength) return;  // the song is over: only tick effects go on
    }
    std::uint8_t* pattern = m.Patterns[m.Orders[OrderPos & 0x7F] & 0x3F];
    if (!pattern) return;
    RowAddress = pattern + BreakRow * m.Channels * 4;
    PatternRow = BreakRow;
    BreakRow = 0;
    ++OrderPos;
  }
  ++PatternRow;
  const std::uint8_t* cell = RowAddress;
  for (int ch = 0; ch < m.Channels; ++ch, cell += 4) PlayCell(SbChannels[ch], cell);
  RowAddress += m.Channels * 4;
}

}  // namespace

void SbSequencerStart() {
  OrderPos = 0;
  PatternRow = 64;
  sb::Speed = sb::TickCounter = DefaultSpeed;
  sb::Tempo = DefaultTempo;
  BreakRow = 0;
  RowAddress = nullptr;
  sb::SamplesPerTick = static_cast<std::uint16_t>(MixRate / ((24 * DefaultTempo) / 60));
  SbChannels = {};
}

void SbTick() {
  if (--sb::TickCounter != 0) {
    for (int ch = 0; ch < PlayingModule.Channels; ++ch)
      if (SbChannels[ch].effect != 0) TickEffect(SbChannels[ch]);
    return;
  }
  sb::TickCounter = sb::Speed;
  RowStep();
}
