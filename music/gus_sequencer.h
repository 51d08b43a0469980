#pragma once
// The wavetable sequencer's record of one module channel, played on the voice of the same
// number. The sequencer writes it; GusTick's voice update turns it into register writes.
#include <array>
#include <cstdint>

enum GusVoiceState : std::uint16_t {
  kVoiceIdle = 0,           // nothing to do
  kVoiceSampleChanged = 1,  // a sample number without a note
  kVoiceStartNote = 2,
};

struct GusChannel {
  std::uint32_t startAddress;  // card address of the current sample's first byte
  std::uint16_t frequency;     // frequency control for the next voice update
  std::uint16_t volume;        // 0-63
  std::uint16_t previousVolume;
  std::uint16_t finetuneRow;
  std::uint16_t loopStart;
  std::uint16_t loopLength;
  std::uint16_t end;  // end of play, bytes from the sample start
  std::uint16_t period;
  std::uint8_t effect;
  std::uint8_t parameter;
  std::uint16_t vibratoPosition;  // low byte used
  std::uint8_t vibratoDepth;      // low nibble
  std::uint8_t vibratoSpeed;      // high nibble
  std::uint16_t targetPeriod;
  std::uint16_t portamentoSpeed;
  std::uint16_t ticksSinceRow;
  std::uint16_t sampleNumber;
  std::uint16_t previousSampleNumber;
  std::array<std::uint16_t, 3> arpeggioPeriods;
  std::uint16_t arpeggioStep;
  std::uint16_t voiceState;
  std::uint16_t voiceMode;  // 0, or 8 when the sample loops
  std::uint16_t sampleOffset;
};

extern std::array<GusChannel, 8> GusChannels;

// The sequencer's start values: speed, tick counter, order and row so that the first tick plays
// row 0 of the first pattern, cleared channel records, the default tempo.
void GusSequencerStart();
// The sequencer's tick entry: a row step every Speed ticks, the tick effects in between.
void GusSequencerTick();
