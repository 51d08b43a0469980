#pragma once
// The BIOS's int 09h handler: takes each byte of the keyboard controller, keeps the shift,
// Ctrl, Alt, lock and Insert states at 0040:0017h as a BIOS does (with which Ctrl and Alt keys
// and which lock keys are held at 0040:0018h and 0040:0096h), and turns make codes into the
// key buffer's entries (US layout); break codes only release the shift and lock keys. It costs the
// program no virtual time but for the end of interrupt, so keys reach the buffer at the times they
// did when the front ends put them there themselves.
#include <cstdint>
#include <optional>

#include "pc/bios/bios_keyboard.h"
#include "pc/core/cpu.h"
#include "pc/core/device.h"
#include "pc/core/keyboard_controller.h"
#include "pc/core/memory.h"

namespace pc {

class BiosKeyHandler final : public Device {
 public:
  // Bits of 0040:0017h.
  static constexpr std::uint8_t kRightShift = 0x01;
  static constexpr std::uint8_t kLeftShift = 0x02;
  static constexpr std::uint8_t kCtrl = 0x04;
  static constexpr std::uint8_t kAlt = 0x08;
  static constexpr std::uint8_t kScrollLock = 0x10;
  static constexpr std::uint8_t kNumLock = 0x20;
  static constexpr std::uint8_t kCapsLock = 0x40;
  static constexpr std::uint8_t kInsert = 0x80;

  BiosKeyHandler(Cpu& cpu, Memory& memory, KeyboardController& controller, BiosKeyboard& keyboard);
  // Power-on: vector 09h taken, no shift or lock state, no prefix seen.
  void reset() override;

  // What a make code gives with these shift flags (nothing for a shift or lock key, or a key
  // with no meaning in that state); `extended` when an E0h came before it.
  static std::optional<KeyStroke> Translate(std::uint8_t make, bool extended, std::uint8_t flags);

 private:
  void onInterrupt();
  void take(std::uint8_t byte);
  void push(std::uint8_t make, bool extended, std::uint8_t flags);

  Cpu& cpu_;
  Memory& memory_;
  KeyboardController& controller_;
  BiosKeyboard& keyboard_;
  bool extended_ = false;
};

}  // namespace pc
