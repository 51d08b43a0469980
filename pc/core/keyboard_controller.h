#pragma once
// The keyboard controller: the keyboard's bytes (set 1 make and break codes, E0h prefixes) one
// at a time at port 60h, the output-full bit at port 64h, IRQ 1 for each byte, and the XT-style
// acknowledge through bit 7 of port 61h. Bytes that arrive together wait in a small queue.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "pc/core/device.h"
#include "pc/core/interrupt_line.h"
#include "pc/core/port_bus.h"
#include "pc/core/registration.h"
#include "pc/core/scheduler.h"

namespace pc {

class KeyboardController final : public Device {
 public:
  static constexpr int kLine = 1;
  // What waits when nobody takes the bytes (interrupts off, or a front end handing on several
  // keys at one look); more are lost. Room for a full BIOS buffer of shifted grey keys, six
  // bytes each, so that no key the BIOS would keep is lost before it.
  static constexpr std::size_t kCapacity = 96;
  // A byte read at 60h and never acknowledged through 61h (an AT-style handler) is followed by
  // the next one after about a byte's time on the keyboard's serial line.
  static constexpr Nanos kByteGap = kNanosPerMilli;
  static constexpr std::uint8_t kOutputFull = 0x01;
  static constexpr std::uint8_t kAcknowledge = 0x80;

  KeyboardController(PortBus& ports, Scheduler& scheduler, InterruptLine line);
  // Power-on: nothing queued or shown, port 61h clear.
  void reset() override;

  // Bytes from the keyboard, in order. False when the queue was full and some were lost.
  bool send(std::span<const std::uint8_t> bytes);
  // The byte at 60h and whether it is new (what 64h bit 0 says).
  std::uint8_t data() const { return data_; }
  bool outputFull() const { return full_; }
  std::size_t queued() const { return queue_.size(); }
  // A read of port 60h: the byte, and the output buffer free again; the next byte (queued or
  // still to come) a byte's time later, unless the acknowledge comes first.
  std::uint8_t readData();
  // The end of the 61h bit 7 pulse: the byte is taken and the next comes at once.
  void acknowledge();

 private:
  void present();
  void writeSystemPort(std::uint8_t value);

  PortBus& ports_;
  Scheduler& scheduler_;
  InterruptLine line_;
  std::deque<std::uint8_t> queue_;
  std::uint8_t data_ = 0;
  bool full_ = false;
  std::uint8_t systemPort_ = 0;
  Registration nextByte_;
  PortHandle dataPorts_;
  PortHandle statusPort_;
};

}  // namespace pc
