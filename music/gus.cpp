/*
 * Turns the sequencer's channel records into voice programming on the card, timed by a clock
 * routine that also keeps the module's tempo. GusDetect must prepare the card first; GusStart then
 * copies the samples into card memory, notes their addresses for the sequencer and registers
 * GusTick, which runs until GusStop. An overflow of GusTick's accumulator is a module tick: the
 * sequencer updates GusChannels, then PhaseA fades the voices about to jump, and one call later
 * PhaseB programs them. g_phase carries this schedule, and PhaseB clears the requests it has
 * served.
 */
#include "music/gus.h"

#include <algorithm>

#include "music/gus_ports.h"
#include "music/gus_sequencer.h"
#include "music/player_state.h"
#include "music/tables.h"
#include "runtime/cpu.h"
#include "timer/clock.h"

using namespace gus_ports;

namespace {

constexpr std::uint16_t kFirstPort = 0x210;
constexpr std::uint16_t kLastPort = 0x260;
constexpr std::uint8_t kStop = 3;
constexpr std::uint8_t kRampUp = 0x00;
constexpr std::uint8_t kRampDown = 0x40;
constexpr std::uint8_t kRampRateValue = 0x3F;
constexpr std::uint8_t kTwentyVoices = 0xD3;
constexpr std::uint8_t kLineOutOn = 1;  // line in off, output on
constexpr std::uint8_t kAllOff = 3;     // line in and output off
constexpr std::uint8_t kRunWithOutput = 7;

// Clock calls since the last module tick, except that PhaseB pushes it beyond 5. The start value
// 20 keeps PhaseA and PhaseB from running before the first tick.
std::uint16_t g_phase = 20;
std::uint32_t g_accumulator = 0;
std::uint32_t g_nextAddress = 0;
std::uint16_t g_slot = 0;

std::uint8_t High(std::uint16_t volume) {
  return static_cast<std::uint8_t>(volume >> 8);
}

// Module volume scaled by MasterVolume, rounded, as a card volume.
std::uint16_t V(std::uint16_t volume) {
  // Bit 5 of the product is the half that rounds up: volume 33 at MasterVolume 48 gives 1584,
  // which is 24 with a remainder of 48, so index 25.
  std::uint32_t product = std::uint32_t{volume} * MasterVolume;
  std::uint32_t index = (product >> 6) + ((product >> 5) & 1);
  return GusVolumeTable[std::min<std::uint32_t>(index, 63)];
}

void ResetCycle(std::uint16_t base) {
  SetBase(base);
  Write8(kReset, 0);
  Pause(12);
  Write8(kReset, 1);
  Pause(12);
}

void ClearPendingInterrupts() {
  Read8(kDmaControl);
  Read8(kSamplingControl);
  Read8(kReadVoiceIrq);
}

void StopVoice(std::uint8_t voice) {
  SelectVoice(voice);
  Write8(kVoiceControl, kStop);
  Write8(kVolumeControl, kStop);
}

void UploadSamples() {
  ModuleRecord& m = PlayingModule;
  g_nextAddress = 0;
  for (int i = 0; i < 31; ++i) {
    std::uint16_t length = m.SampleLength[i];
    const std::uint8_t* data = SampleData(m, i);
    if (length <= 4 || !data) continue;
    m.GusAddr[i] = g_nextAddress;
    for (std::uint16_t k = 0; k < length; ++k) PokeDram(g_nextAddress + k, data[k]);
    // The last byte once more, so that interpolation at the end reads no stranger.
    PokeDram(g_nextAddress + length, data[length - 1]);
    // The extra byte counts too: samples of 1000 and 500 bytes start at 0 and 1001, and 1502 is
    // free next.
    g_nextAddress = (g_nextAddress + length + 1) & 0xFFFFFF;
  }
}

// The same three cases in which PhaseB writes a new position, where a jump at full volume would
// click.
bool NeedsFade(const GusChannel& c) {
  return c.voiceState == kVoiceStartNote ||
         (c.voiceState == kVoiceSampleChanged && c.sampleNumber != c.previousSampleNumber) ||
         (c.voiceState == kVoiceIdle && c.sampleOffset != 0);
}

// Fades each voice that is about to be restarted or moved towards silence.
void PhaseA() {
  for (int ch = 0; ch < PlayingModule.Channels; ++ch) {
    GusChannel& c = GusChannels[ch];
    if (!NeedsFade(c)) continue;
    SelectVoice(static_cast<std::uint8_t>(ch));
    std::uint16_t v = V(c.previousVolume);
    // With 0 here, PhaseB's SetVolume ramps up from silence instead of from the level just faded
    // out.
    c.previousVolume = 0;
    Write8(kVolumeControl, kStop);
    Write8(kRampStart, High(GusVolumeTable[0]));
    Write8(kRampEnd, High(v));
    Write8(kVolumeControl, kRampDown);
  }
}

// Where a voice that changes sample without a note stands in its old sample.
std::uint16_t TakenOverOffset(const GusChannel& c) {
  std::uint16_t position = ReadPositionWord();
  std::uint16_t previousStart = 0;  // a channel without a sample before starts from 0
  if (c.previousSampleNumber >= 1 && c.previousSampleNumber <= 31) {
    previousStart = static_cast<std::uint16_t>(PlayingModule.GusAddr[c.previousSampleNumber - 1]);
  }
  if (c.previousSampleNumber == 0 || c.end == 0) return 0;
  // Both are 16-bit words and the difference wraps: start word FFF0h and position word 0010h give
  // offset 20h.
  auto offset = static_cast<std::uint16_t>(position - previousStart);
  // c.end already belongs to the new sample: offset 300 in the old one becomes 199 when the new
  // one ends at 200.
  if (offset >= c.end) offset = static_cast<std::uint16_t>(c.end - 1);
  return offset;
}

void SetVolume(const GusChannel& c) {
  std::uint16_t a = V(c.previousVolume);
  std::uint16_t b = V(c.volume);
  Write8(kVolumeControl, kStop);
  // The ramp bounds hold just the high byte, so levels that share it leave no range to ramp over;
  // the full value is written at once.
  if (High(a) == High(b)) {
    Write16(kCurrentVolume, b);
    return;
  }
  Write8(kRampStart, High(std::min(a, b)));
  Write8(kRampEnd, High(std::max(a, b)));
  Write8(kVolumeControl, a < b ? kRampUp : kRampDown);
}

// Works in two passes: the first sets positions, volumes and frequencies, the second starts the
// new notes, so that notes of one tick begin close together.
void PhaseB() {
  g_phase = 1;
  for (int ch = 0; ch < PlayingModule.Channels; ++ch) {
    GusChannel& c = GusChannels[ch];
    SelectVoice(static_cast<std::uint8_t>(ch));
    bool newSample = c.sampleNumber != c.previousSampleNumber;
    if (c.voiceState == kVoiceStartNote) {
      Write8(kVoiceControl, kStop);
      Pause();
      WriteAddress(kPosition, c.startAddress + c.sampleOffset);
      Pause();
      if (newSample) {
        WriteAddress(kEnd, c.startAddress + c.end);
        WriteAddress(kLoopStart, c.startAddress + c.loopStart);
        Write8(kVoiceControl, kStop);
      }
    } else if (c.voiceState == kVoiceSampleChanged && newSample) {
      std::uint16_t offset = TakenOverOffset(c);
      if (c.sampleOffset == 0) c.sampleOffset = offset;
      WriteAddress(kPosition, c.startAddress + c.sampleOffset);
      Pause();
      WriteAddress(kEnd, c.startAddress + c.end);
      WriteAddress(kLoopStart, c.startAddress + c.loopStart);
      Write8(kVoiceControl, static_cast<std::uint8_t>(c.voiceMode));
      Pause();
    } else if (c.voiceState == kVoiceIdle && c.sampleOffset != 0) {
      WriteAddress(kPosition, c.startAddress + c.sampleOffset);
      Pause();
    }
    SetVolume(c);
    Write16(kFrequency, c.frequency);
    // Four channels leave 16, six 64 and eight 256, so GusTick's tests for 4 and 5 fail until the
    // next module tick.
    g_phase = static_cast<std::uint16_t>(g_phase * 2);
  }
  for (int ch = 0; ch < PlayingModule.Channels; ++ch) {
    GusChannel& c = GusChannels[ch];
    if (c.voiceState == kVoiceStartNote) {
      SelectVoice(static_cast<std::uint8_t>(ch));
      Write8(kVoiceControl, static_cast<std::uint8_t>(c.voiceMode));
      Pause();
    }
    c.voiceState = kVoiceIdle;
    c.sampleOffset = 0;
  }
}

}  // namespace

namespace gus {
std::uint16_t PhaseCounter() {
  return g_phase;
}
std::uint32_t NextFreeAddress() {
  return g_nextAddress;
}
std::uint16_t ClockSlot() {
  return g_slot;
}
}  // namespace gus

bool GusDetect(std::uint16_t& Port) {
  BuildFrequencyTable();
  std::uint16_t found = 0;
  std::uint16_t previous = Base();
  for (std::uint16_t base = kFirstPort; base <= kLastPort; base += 0x10) {
    ResetCycle(base);
    PokeDram(0, 0xAA);
    // Changes the last byte on the bus, so that an AAh read back at address 0 comes from memory
    // and not from an echo.
    PokeDram(0x100, 0x55);
    if (PeekDram(0) == 0xAA) {
      found = base;
      break;
    }
  }
  if (!found) {
    SetBase(previous);
    return false;
  }
  Port = found;
  SetBase(found);
  Write8(kDmaControl, 0);
  Write8(kTimerControl, 0);
  Write8(kSamplingControl, 0);
  Write8(kActiveVoices, kTwentyVoices);
  rt::InPort(found + kIrqStatus);
  ClearPendingInterrupts();
  for (int voice = 31; voice >= 0; --voice) StopVoice(static_cast<std::uint8_t>(voice));
  ClearPendingInterrupts();
  Write8(kReset, kRunWithOutput);
  for (std::uint8_t voice = 0; voice < gus::kVoices; ++voice) {
    SelectVoice(voice);
    // PhaseA and SetVolume rely on this rate and do not write it themselves.
    Write8(kRampRate, kRampRateValue);
    Write16(kCurrentVolume, GusVolumeTable[0]);
  }
  return true;
}

void GusStart(std::uint16_t Port) {
  SetBase(Port);
  GusSequencerStart();
  int channels = std::min<int>(PlayingModule.Channels, 8);
  MasterVolume = channels <= 4 ? 64 : channels <= 6 ? 48 : 32;
  UploadSamples();
  for (int ch = 0; ch < channels; ++ch) {
    SelectVoice(static_cast<std::uint8_t>(ch));
    Write8(kPan, PanTable(channels)[ch]);
  }
  g_accumulator = 0;
  g_phase = 20;
  rt::Cli();
  g_slot = AddClockRoutine(gus::kInterruptRate, GusTick);
  rt::OutPort(Port + kMixControl, kLineOutOn);
  rt::Sti();
}

void GusStop() {
  rt::Cli();
  rt::OutPort(Base() + kMixControl, kAllOff);
  RemoveClockRoutine(g_slot);
  g_slot = 0;
  rt::Sti();
  // GusTick selects voices through the same ports, so this waits until the clock routine is
  // removed.
  for (int voice = gus::kVoices - 1; voice >= 0; --voice)
    StopVoice(static_cast<std::uint8_t>(voice));
}

void GusTick() {
  ++g_phase;
  std::uint32_t before = g_accumulator;
  g_accumulator += player::TempoIncrement;
  // A sum smaller than before means the 32-bit accumulator wrapped. Even tempo 255, 102 ticks a
  // second, leaves at least nine calls between wraps, enough to reach phase 5.
  if (g_accumulator < before) {
    g_phase = 0;
    GusSequencerTick();
  } else if (g_phase == 4) {
    PhaseA();
  } else if (g_phase == 5) {
    PhaseB();
  }
  rt::OutPort(0x20, 0x20);
}
