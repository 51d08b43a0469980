/*
 * Plays the sound card's DSP behind sixteen ports: writes gather into commands, and a transfer
 * command starts a run of DMA fetches timed by the machine's clock. Bytes are not fetched one
 * event at a time. Instead catchUp works out how many are due and fetches them together, whenever
 * the recording is asked for, the DMA hook fires, or a transfer is paused, replaced or ended. The
 * end event then raises the interrupt.
 */
#include "tests/music/fake_sb.h"

#include "pc/core/dma_controller.h"

namespace musictest {

FakeSb::FakeSb(pc::Machine& machine, FakeSbOptions options) : machine_(machine), options_(options) {
  dsp_ = machine.ports().claim(options.base, 16,
                               {.read8 =
                                    [this](std::uint16_t p) {
                                      return readDsp(static_cast<std::uint16_t>(p - options_.base));
                                    },
                                .write8 =
                                    [this](std::uint16_t p, std::uint8_t v) {
                                      writeDsp(static_cast<std::uint16_t>(p - options_.base), v);
                                    }});
  machine.dma().setCatchUp(1, [this] { catchUp(); });
}

// Both callbacks hold this object's address, so they must go before it does.
FakeSb::~FakeSb() {
  machine_.dma().setCatchUp(1, {});
  endEvent_.release();
}

const std::vector<std::uint8_t>& FakeSb::played() {
  catchUp();
  return played_;
}

void FakeSb::catchUp() {
  if (!running_) return;
  // Only whole byte periods count. With time constant 211 the rate is 1000000 / 45 = 22222 and the
  // period 45000 ns, so 1 ms after the start 22 bytes are due.
  auto due = static_cast<std::uint32_t>((machine_.now() - start_) / bytePeriod());
  due = std::min(due, length_);
  for (; fetched_ < due; ++fetched_) {
    std::uint8_t byte = 0x80;
    machine_.dma().transfer(1, byte);
    played_.push_back(byte);
  }
  if (fetched_ == length_) running_ = false;
}

void FakeSb::raise() {
  if (!options_.raisesInterrupts) return;
  ++interrupts_;
  dataWaiting_ = true;
  machine_.pic().request(options_.irq);
}

std::uint8_t FakeSb::readDsp(std::uint16_t offset) {
  switch (offset) {
    case 0x0A:
      dataWaiting_ = false;
      return readBuffer_;
    case 0x0C:
      return 0x00;  // always ready
    case 0x0E: {
      std::uint8_t status = dataWaiting_ ? 0x80 : 0x00;
      // A waiting reset answer AAh must survive status polls until it is read. Commands F2h and
      // 14h therefore zero the buffer, or their interrupt could not be acknowledged here.
      if (readBuffer_ != 0xAA) dataWaiting_ = false;  // acknowledges the interrupt
      return status;
    }
    default:
      return 0xFF;
  }
}

void FakeSb::writeDsp(std::uint16_t offset, std::uint8_t value) {
  if (offset == 0x06) {
    if (value == 0 && options_.answersReset) {
      readBuffer_ = 0xAA;
      dataWaiting_ = true;
      pending_.clear();
    }
    return;
  }
  if (offset == 0x0C) command(value);
}

void FakeSb::command(std::uint8_t value) {
  pending_.push_back(value);
  // The first byte picks the command. A return keeps the bytes and waits for more parameters,
  // while a break drops them all.
  switch (pending_[0]) {
    case 0xD1:
      speaker_ = true;
      break;
    case 0xD3:
      speaker_ = false;
      break;
    case 0xD0:
      catchUp();
      running_ = false;
      break;
    case 0xF2:
      readBuffer_ = 0;
      raise();
      break;
    case 0x40:
      if (pending_.size() < 2) return;
      timeConstant_ = pending_[1];
      break;
    case 0x14: {
      if (pending_.size() < 3) return;
      // Fetches what the previous transfer still owes before its start and length are overwritten.
      catchUp();
      readBuffer_ = 0;
      ++transfers_;
      running_ = true;
      start_ = machine_.now();
      // The count comes low byte first and one short: FFh, 07h gives 7FFh + 1 = 2048 bytes.
      length_ = (std::uint32_t{pending_[2]} << 8 | pending_[1]) + 1;
      fetched_ = 0;
      endEvent_ = machine_.schedule(start_ + bytePeriod() * length_, [this](pc::Nanos) {
        endEvent_ = {};
        catchUp();
        raise();
      });
      break;
    }
    default:
      break;
  }
  pending_.clear();
}

}  // namespace musictest
