#include "pc/core/keyboard_controller.h"

#include <utility>

namespace pc {

KeyboardController::KeyboardController(PortBus& ports, Scheduler& scheduler, InterruptLine line)
    : ports_(ports), scheduler_(scheduler), line_(std::move(line)) {
  // 60h the data, 61h the system port whose bit 7 acknowledges; 62h/63h stay open bus.
  dataPorts_ = ports.claim(0x60, 2,
                           PortHandlers{.read8 = [this](std::uint16_t p) -> std::uint8_t {
                                          return p == 0x60 ? readData() : systemPort_;
                                        },
                                        .write8 =
                                            [this](std::uint16_t p, std::uint8_t v) {
                                              if (p == 0x61) writeSystemPort(v);
                                            }});
  statusPort_ = ports.claim(0x64, 1, PortHandlers{.read8 = [this](std::uint16_t) -> std::uint8_t {
                              // Nothing changes the status before the next byte's event.
                              if (!full_ && queue_.empty()) ports_.setStableUntil(kNever);
                              return full_ ? kOutputFull : 0;
                            }});
  reset();
}

void KeyboardController::reset() {
  nextByte_.release();
  queue_.clear();
  data_ = 0;
  full_ = false;
  systemPort_ = 0;
}

bool KeyboardController::send(std::span<const std::uint8_t> bytes) {
  bool all = true;
  for (std::uint8_t b : bytes) {
    if (queue_.size() >= kCapacity) {
      all = false;
      continue;
    }
    queue_.push_back(b);
  }
  if (!full_ && !nextByte_) present();
  return all;
}

void KeyboardController::present() {
  nextByte_.release();
  if (queue_.empty()) return;
  data_ = queue_.front();
  queue_.pop_front();
  full_ = true;
  line_.raise();
}

// After a read the keyboard needs a byte's time to send the next, so a handler that reads 60h
// more than once (its own read, then the BIOS's it chains to) reads the same byte.
std::uint8_t KeyboardController::readData() {
  if (full_) {
    full_ = false;
    nextByte_ = scheduler_.schedule(scheduler_.now() + kByteGap, [this](Nanos) {
      nextByte_ = {};
      present();
    });
  }
  return data_;
}

void KeyboardController::acknowledge() {
  full_ = false;
  present();
}

void KeyboardController::writeSystemPort(std::uint8_t value) {
  bool endOfPulse = (systemPort_ & kAcknowledge) && !(value & kAcknowledge);
  systemPort_ = value;
  if (endOfPulse) acknowledge();
}

}  // namespace pc
