#pragma once
// The DMA sound card's DSP (8-bit, version 2 class): unsigned 8-bit mono output at
// 1 000 000 / (256 - time constant) bytes a second, fetched one byte per sample from a DMA
// channel, with an interrupt after each programmed length.
//
// Ports relative to the base B: B+6 reset, B+0Ah read data, B+0Ch command/data (read: bit 7
// busy), B+0Eh read-buffer status (bit 7 data waiting; reading acknowledges the interrupt).
//
// Times are absolute: byte k of a transfer is fetched at start + k * period, its end is an
// event at start + length * period. The output runs on its own grid of the same period and
// holds the last byte fetched, as the card's converter does.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "pc/core/costs.h"
#include "pc/core/dma_controller.h"
#include "pc/core/interrupt_line.h"
#include "pc/core/port_bus.h"
#include "pc/core/scheduler.h"
#include "pc/core/unimplemented_accesses.h"
#include "pc/sound/audio_mixer.h"

namespace pc {

class SbDsp : public AudioSource {
 public:
  static constexpr Nanos kResetHold = 3 * kNanosPerMicro;     // shortest reset pulse seen
  static constexpr Nanos kResetAnswer = 20 * kNanosPerMicro;  // AAh waits this long after it
  static constexpr Nanos kWriteBusy = 3 * kNanosPerMicro;     // after each byte written
  static constexpr Nanos kGateFade = 3 * kNanosPerMilli;      // speaker on/off fades
  static constexpr std::uint8_t kPowerOnTimeConstant = 156;   // 10 000 bytes a second
  static constexpr int kDmaChannel = 1;
  // B+6 to B+0Eh; the ports in between that the DSP does not decode read FFh.
  static constexpr PortSpan kPorts = {6, 9};

  // The card fetches from `dma`, normally channel kDmaChannel.
  // A command it does not know goes to `unimplemented`.
  SbDsp(PortBus& ports, Scheduler& scheduler, AudioMixer& mixer, std::uint16_t base,
        InterruptLine irq, DmaChannel dma, UnimplementedAccesses& unimplemented);
  ~SbDsp() override;
  // Power-on: no transfer, speaker off (its output fades out), the power-on time constant,
  // nothing to read.
  void reset();
  SbDsp(const SbDsp&) = delete;
  SbDsp& operator=(const SbDsp&) = delete;

  std::uint16_t base() const { return base_; }
  int irq() const { return irq_.number(); }
  std::uint8_t timeConstant() const { return timeConstant_; }
  double outputRate() const { return 1e6 / (256 - timeConstant_); }
  Nanos period() const { return Nanos{256 - timeConstant_} * kNanosPerMicro; }
  bool speakerOn() const { return speaker_; }
  bool playing() const { return active_ && !paused_; }
  // Bytes fetched by the current (or last) transfer, as of the last render.
  std::uint32_t bytesFetched() const { return fetched_; }
  std::uint64_t interruptsRaised() const { return interrupts_; }
  // Whether a program is feeding the card: when the current (or last) transfer started and when
  // the program last acknowledged the card's interrupt (none since power-on: none).
  int dmaChannel() const { return dma_.number(); }
  Nanos transferStartedAt() const { return transferStartedAt_; }
  std::optional<Nanos> interruptAcknowledgedAt() const { return acknowledgedAt_; }

  void renderUpTo(Nanos t);
  void renderAudioUpTo(Nanos t) override { renderUpTo(t); }

 private:
  std::uint8_t readPort(std::uint16_t port);
  void writePort(std::uint16_t port, std::uint8_t value);
  void writeReset(std::uint8_t value);
  void writeCommand(std::uint8_t value);
  void execute();
  // What a reset pulse on B+6 does.
  void resetPulse();
  void answer(std::uint8_t value, Nanos readyAt);
  void raiseInterrupt();
  void startTransfer(std::uint32_t length);
  void scheduleEnd();
  void stopTransfer();
  void onTransferEnd(Nanos due);
  void setTimeConstant(std::uint8_t tc);
  Nanos fetchTime(std::uint32_t k) const { return anchorTime_ + (k - anchorIndex_) * period(); }
  void fetchUpTo(Nanos t);
  void renderPlaying(std::size_t frames);
  void flushOutput();

  Scheduler& scheduler_;
  AudioMixer& mixer_;
  PortBus& bus_;
  std::uint16_t base_;
  InterruptLine irq_;
  DmaChannel dma_;
  UnimplementedAccesses& unimplemented_;
  PortHandle ports_;
  AudioChannel* channel_ = nullptr;

  // Reset and the read buffer.
  bool resetHigh_ = false;
  Nanos resetSince_ = 0;
  struct Byte {
    Nanos readyAt;
    std::uint8_t value;
  };
  std::deque<Byte> readBuffer_;
  std::uint8_t lastRead_ = 0xFF;
  Nanos busyUntil_ = 0;

  // Command bytes.
  std::uint8_t command_ = 0;
  int argsWanted_ = 0;
  std::vector<std::uint8_t> args_;

  std::uint8_t timeConstant_ = kPowerOnTimeConstant;
  bool speaker_ = false;
  bool irqHigh_ = false;  // raised and not yet acknowledged: no new edge until then
  std::uint64_t interrupts_ = 0;
  std::optional<Nanos> acknowledgedAt_;
  Nanos transferStartedAt_ = 0;

  // The transfer: byte k at anchorTime_ + (k - anchorIndex_) * period.
  bool active_ = false;
  bool paused_ = false;
  std::uint32_t length_ = 0;
  std::uint32_t fetched_ = 0;
  Nanos anchorTime_ = 0;
  std::uint32_t anchorIndex_ = 0;
  Registration endEvent_;

  // The output: frame j (from 1) ends at gridOrigin_ + j * period.
  Nanos gridOrigin_ = 0;
  std::uint64_t gridDone_ = 0;
  float dac_ = 0.0f;   // the last byte fetched, as -1..1
  float gate_ = 0.0f;  // speaker level 0..1
  std::vector<float> out_;
  std::vector<std::uint8_t> fetchedBytes_;  // a block's bytes, as the DMA channel gave them
};

}  // namespace pc
