#pragma once
// A port-level stand-in for the DMA sound card: the DSP answers its reset, raises its line on
// F2h and at the end of each programmed transfer, and fetches bytes through the machine's DMA
// channel 1 at the rate of its time constant, as time passes.
#include <cstdint>
#include <vector>

#include "pc/core/dma_controller.h"
#include "pc/machine.h"

namespace musictest {

struct FakeSbOptions {
  std::uint16_t base = 0x220;
  int irq = 7;
  bool answersReset = true;
  bool raisesInterrupts = true;
};

class FakeSb {
 public:
  FakeSb(pc::Machine& machine, FakeSbOptions options = {});
  ~FakeSb();

  // Every byte the DSP has fetched so far (fetched up to the current time).
  const std::vector<std::uint8_t>& played();
  bool speakerOn() const { return speaker_; }
  std::uint8_t timeConstant() const { return timeConstant_; }
  int transfersStarted() const { return transfers_; }
  int interruptsRaised() const { return interrupts_; }
  std::uint32_t dmaAddress() const {
    const auto& c = machine_.dma().channel(1);
    return (std::uint32_t{c.page} << 16) | c.baseAddress;
  }
  std::uint16_t dmaBaseCount() const { return machine_.dma().channel(1).baseCount; }
  std::uint8_t dmaMode() const { return machine_.dma().channel(1).mode; }
  bool dmaMasked() const { return machine_.dma().channel(1).masked; }

 private:
  std::uint8_t readDsp(std::uint16_t offset);
  void writeDsp(std::uint16_t offset, std::uint8_t value);
  void command(std::uint8_t value);
  void raise();
  void catchUp();
  pc::Nanos bytePeriod() const { return 1'000'000'000LL / (1'000'000 / (256 - timeConstant_)); }

  pc::Machine& machine_;
  FakeSbOptions options_;
  bool speaker_ = false;
  std::uint8_t timeConstant_ = 0;
  std::uint8_t readBuffer_ = 0;
  bool dataWaiting_ = false;
  std::vector<std::uint8_t> pending_;  // command bytes so far
  int transfers_ = 0;
  int interrupts_ = 0;
  // The running transfer: start time, length, bytes already fetched.
  bool running_ = false;
  pc::Nanos start_ = 0;
  std::uint32_t length_ = 0;
  std::uint32_t fetched_ = 0;
  pc::Registration endEvent_;
  std::vector<std::uint8_t> played_;
  pc::PortHandle dsp_;
};

}  // namespace musictest
