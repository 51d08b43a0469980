#pragma once
// One voice of the wavetable synthesiser: position, looping, logarithmic volume with its ramp,
// pan. Positions are 20.9 fixed point byte addresses into the card's memory, as in the
// position registers.
#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

// Bits of the voice control and volume control registers (same layout).
namespace gusctl {
inline constexpr std::uint8_t kStopped = 0x01;
inline constexpr std::uint8_t kStop = 0x02;
inline constexpr std::uint8_t k16Bit = 0x04;  // voice control only
inline constexpr std::uint8_t kLoop = 0x08;
inline constexpr std::uint8_t kBidirectional = 0x10;
inline constexpr std::uint8_t kIrqEnable = 0x20;
inline constexpr std::uint8_t kBackwards = 0x40;
inline constexpr std::uint8_t kIrqPending = 0x80;
}  // namespace gusctl

inline constexpr std::uint32_t kGusMemorySize = 1u << 20;
inline constexpr std::uint32_t kGusPositionMask = (kGusMemorySize << 9) - 1;  // 20.9 bits

struct GusVoice {
  std::uint8_t control = gusctl::kStopped | gusctl::kStop;
  std::uint16_t frequency = 0;  // position step per frame, in 1/1024 samples
  std::uint32_t start = 0;      // 20.9
  std::uint32_t end = 0;        // 20.9
  std::uint32_t position = 0;   // 20.9
  std::uint8_t rampRate = 0;    // bits 0-5 step, bits 6-7 every 1, 8, 64, 512 frames
  std::uint8_t rampStart = 0;   // top 8 bits of a 12-bit volume
  std::uint8_t rampEnd = 0;
  std::uint16_t volume = 0;  // 12-bit logarithmic
  std::uint8_t volumeControl = gusctl::kStopped | gusctl::kStop;
  std::uint8_t pan = 7;           // 0 left ... 15 right
  std::uint16_t rampCounter = 0;  // frames since the last ramp step

  bool running() const { return (control & (gusctl::kStopped | gusctl::kStop)) == 0; }
  bool ramping() const { return (volumeControl & (gusctl::kStopped | gusctl::kStop)) == 0; }
};

// Amplitude of a 12-bit volume: 2^((v - 4095) / 256) of full scale, 0 for 0.
float GusAmplitude(std::uint16_t volume);

// Advances `voice` by left.size() frames, adding its sound into left and right. `advance`
// false holds the voice where it is (the synthesiser in reset) but still sounds it.
void RenderGusVoice(GusVoice& voice, const std::uint8_t* memory, std::span<float> left,
                    std::span<float> right, bool advance);

// The sum of the voices: the frames are set to zero, then RenderGusVoice adds each voice in
// turn, with sums bit for bit those of rendering them one after another.
void RenderGusVoices(std::span<GusVoice> voices, const std::uint8_t* memory, std::span<float> left,
                     std::span<float> right, bool advance);

// One frame's steps without sound, for tests and the register model.
void StepGusPosition(GusVoice& voice);
void StepGusRamp(GusVoice& voice);

}  // namespace pc
