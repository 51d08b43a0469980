#include "tests/music/fake_sb.h"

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
  dma_ = machine.ports().claim(
      0x02, 11,
      {.read8 = [this](std::uint16_t p) { return readDma(p); },
       .write8 = [this](std::uint16_t p, std::uint8_t v) { writeDma(p, v); }});
  dmaPage_ =
      machine.ports().claim(0x83, 1,
                            {.read8 = [this](std::uint16_t) { return page_; },
                             .write8 = [this](std::uint16_t, std::uint8_t v) { page_ = v; }});
}

FakeSb::~FakeSb() {
  if (endEvent_) machine_.cancel(endEvent_);
}

const std::vector<std::uint8_t>& FakeSb::played() {
  catchUp();
  return played_;
}

void FakeSb::catchUp() {
  if (!running_) return;
  auto due = static_cast<std::uint32_t>((machine_.now() - start_) / bytePeriod());
  due = std::min(due, length_);
  for (; fetched_ < due; ++fetched_) {
    std::uint32_t count = std::uint32_t{baseCount_} + 1;
    played_.push_back(*machine_.memory().at(dmaAddress() + dmaPosition_));
    dmaPosition_ = (dmaPosition_ + 1) % count;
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
      catchUp();
      readBuffer_ = 0;
      ++transfers_;
      running_ = true;
      start_ = machine_.now();
      length_ = (std::uint32_t{pending_[2]} << 8 | pending_[1]) + 1;
      fetched_ = 0;
      endEvent_ = machine_.schedule(start_ + bytePeriod() * length_, [this](pc::Nanos) {
        endEvent_ = 0;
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

std::uint8_t FakeSb::readDma(std::uint16_t port) {
  if (port != 0x03) return 0xFF;
  catchUp();
  std::uint16_t count = static_cast<std::uint16_t>(baseCount_ - dmaPosition_);
  std::uint8_t byte =
      flipFlop_ ? static_cast<std::uint8_t>(count >> 8) : static_cast<std::uint8_t>(count);
  flipFlop_ = !flipFlop_;
  return byte;
}

void FakeSb::writeDma(std::uint16_t port, std::uint8_t value) {
  catchUp();
  auto setHalf = [&](std::uint16_t& reg) {
    reg = flipFlop_ ? static_cast<std::uint16_t>((reg & 0x00FF) | (value << 8))
                    : static_cast<std::uint16_t>((reg & 0xFF00) | value);
    flipFlop_ = !flipFlop_;
    dmaPosition_ = 0;
  };
  switch (port) {
    case 0x02:
      setHalf(baseAddress_);
      break;
    case 0x03:
      setHalf(baseCount_);
      break;
    case 0x0A:
      if ((value & 3) == 1) masked_ = (value & 4) != 0;
      break;
    case 0x0B:
      if ((value & 3) == 1) mode_ = value;
      break;
    case 0x0C:
      flipFlop_ = false;
      break;
    default:
      break;
  }
}

}  // namespace musictest
