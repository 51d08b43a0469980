#pragma once
// The BIOS keyboard buffer (15 keys of ASCII code and scan code) and the int 16h services:
// 00h/10h take a key, 01h/11h look at the next, 02h the shift flags the int 09h handler keeps
// at 0040:0017h (bios_key_handler.h).
#include <cstdint>
#include <deque>
#include <functional>

#include "pc/core/cpu.h"
#include "pc/core/device.h"
#include "pc/core/memory.h"
#include "pc/core/registers.h"

namespace pc {

struct KeyStroke {
  std::uint8_t scan = 0;
  std::uint8_t ascii = 0;
  bool operator==(const KeyStroke&) const = default;
};

class BiosKeyboard final : public Device {
 public:
  static constexpr std::size_t kCapacity = 15;

  BiosKeyboard(Cpu& cpu, const Memory& memory);
  // Power-on: vector 16h taken, the buffer empty.
  void reset() override;

  // A key arrives from the keyboard; a full buffer drops it, as the BIOS does (with a beep).
  bool push(KeyStroke key);
  bool empty() const { return buffer_.empty(); }
  std::size_t size() const { return buffer_.size(); }

  // Called whenever a program asks for a key: lets a front end know that input is awaited.
  void setWaitObserver(std::function<void()> observer) { waitObserver_ = std::move(observer); }

 private:
  void service(Registers& regs);

  Cpu& cpu_;
  const Memory& memory_;
  std::deque<KeyStroke> buffer_;
  std::function<void()> waitObserver_;
};

}  // namespace pc
