#pragma once
// The wavetable card: 32 voices playing 8-bit (or 16-bit) samples from 1 MiB of on-board
// memory, mixed by the card into stereo at 617 400 / active voices frames a second.
//
// Ports relative to the base B: B+0 mix control, B+6 interrupt status, B+102h voice select,
// B+103h register select, B+104h data (16-bit, or its low byte), B+105h data high (8-bit
// registers), B+107h memory data at the address in registers 43h/44h.
//
// The card renders up to the current virtual time before every register access, so each
// change takes effect at the right frame; the mixer asks for the rest.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/core/costs.h"
#include "pc/core/port_bus.h"
#include "pc/core/scheduler.h"
#include "pc/core/unimplemented_accesses.h"
#include "pc/sound/audio_mixer.h"
#include "pc/sound/gus_voice.h"

namespace pc {

class GusCard : public AudioSource {
 public:
  static constexpr int kVoices = 32;
  static constexpr std::int64_t kVoiceFramesPerSecond = 617'400;
  static constexpr int kPowerOnVoices = 14;
  // Output fades over this long where the card's output switches on or off.
  static constexpr Nanos kGateFade = 3 * kNanosPerMilli;
  // The line output is AC-coupled: a first-order high-pass at this corner takes away the steady
  // offset that stopped voices leave (each keeps sounding its last sample), 0.01 dB at 100 Hz.
  static constexpr double kCouplingCornerHz = 5.0;
  // B+0, B+6 and B+102h-B+107h.
  static constexpr std::array<PortSpan, 3> kPorts = {{{0, 1}, {6, 1}, {0x102, 6}}};

  // A register index it does not know goes to `unimplemented`.
  GusCard(PortBus& ports, Scheduler& scheduler, AudioMixer& mixer, std::uint16_t base,
          UnimplementedAccesses& unimplemented);
  ~GusCard() override;
  // Power-on: sample memory clear, every voice stopped, 14 active voices, held in reset.
  void reset();
  GusCard(const GusCard&) = delete;
  GusCard& operator=(const GusCard&) = delete;

  std::uint16_t base() const { return base_; }
  int activeVoices() const { return activeVoices_; }
  double frameRate() const { return static_cast<double>(kVoiceFramesPerSecond) / activeVoices_; }
  // Frames made since power-on.
  std::uint64_t framesRendered() const { return framesBefore_ + framesDone_; }

  // Whether a program is feeding the card: when a write to the mix control last switched the
  // line output on (none when the last write switched it off, or none came since power-on),
  // when a voice register was last written, and whether any active voice runs (as of the last
  // render).
  std::optional<Nanos> lineOutputSwitchedOnAt() const { return outputSwitchedOnAt_; }
  std::optional<Nanos> voicesProgrammedAt() const { return voicesProgrammedAt_; }
  bool anyVoiceRunning() const;
  bool outputOn() const;

  // For tests: the state as of the last render.
  const GusVoice& voice(int n) const { return voices_[n & 31]; }
  std::uint8_t* memory() { return memory_.data(); }

  void renderUpTo(Nanos t);
  void renderAudioUpTo(Nanos t) override { renderUpTo(t); }

 private:
  std::uint8_t readPort(std::uint16_t port);
  void writePort(std::uint16_t port, std::uint8_t value);
  std::uint16_t readPort16(std::uint16_t port);
  void writePort16(std::uint16_t port, std::uint16_t value);

  std::uint16_t readRegister(std::uint8_t reg);
  void writeRegister(std::uint8_t reg, std::uint16_t value);
  void writeVoiceRegister(GusVoice& v, std::uint8_t reg, std::uint16_t value);
  void setActiveVoices(int n);
  // What clearing the run bit of the reset register does.
  void stopAll();
  std::uint8_t takeIrqSource();
  std::uint8_t irqStatus() const;
  std::uint64_t framesDue(Nanos t) const;
  void updateNextFrame();
  // What depends on the frame rate, worked out when it changes.
  void updateRate();
  // Frames [from, to) of left_ and right_ through the output coupling into frames_.
  void coupleSpan(std::size_t from, std::size_t to, double k, float gate);

  Scheduler& scheduler_;
  AudioMixer& mixer_;
  std::uint16_t base_;
  UnimplementedAccesses& unimplemented_;
  std::vector<PortHandle> ports_;
  AudioChannel* channel_ = nullptr;

  std::vector<std::uint8_t> memory_;
  std::array<GusVoice, kVoices> voices_{};
  int activeVoices_ = kPowerOnVoices;
  std::uint8_t voiceSelect_ = 0;
  std::uint8_t registerSelect_ = 0;
  std::uint8_t dataLow_ = 0;  // low byte written to B+104h, taken with the high byte
  std::uint8_t mixControl_ = 0;
  std::uint8_t resetRegister_ = 0;  // power-on: held in reset
  std::uint32_t memoryAddress_ = 0;
  std::uint8_t dmaControl_ = 0, timerControl_ = 0, samplingControl_ = 0;
  std::optional<Nanos> outputSwitchedOnAt_;
  std::optional<Nanos> voicesProgrammedAt_;

  // Frames at the current rate are counted from origin_; framesBefore_ were made earlier.
  Nanos origin_ = 0;
  std::uint64_t framesDone_ = 0;
  std::uint64_t framesBefore_ = 0;
  Nanos nextFrameAt_ = 0;  // no frame is due before it
  float gateStep_ = 0;     // gate_'s step a frame
  double couplingK_ = 0;
  float gate_ = 0.0f;  // output level 0..1, moving towards outputOn()
  // The coupling's last input and output, left and right.
  std::array<double, 2> couplingIn_{}, couplingOut_{};
  std::vector<float> left_, right_, frames_;
};

}  // namespace pc
