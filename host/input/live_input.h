#pragma once
// The host's own input (the window's keys and mouse, the terminal's characters) as it reaches the
// machine, kept with its virtual times so that a rewind can hand the same input to a fresh
// machine at the same moments. Input reaches the machine only in the front end's turns, which
// come at the same virtual times in every run of the same program with the same input: handed
// over in the turn of its logged time, it arrives exactly as it first did.
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/bios/bios_keyboard.h"
#include "pc/bios/mouse_input.h"
#include "pc/machine.h"

namespace host {

class LiveInput {
 public:
  struct Event {
    enum class Kind { KeyCodes, Keystroke, Mouse };
    pc::Nanos time = 0;
    Kind kind = Kind::KeyCodes;
    std::vector<std::uint8_t> codes;  // KeyCodes: at the keyboard controller
    pc::KeyStroke stroke{};           // Keystroke: as the terminal gives it (key_delivery.h)
    pc::MouseInput mouse{};
  };

  // Hands the input to `machine` now and logs it.
  void sendCodes(pc::Machine& machine, std::vector<std::uint8_t> codes);
  void pressKey(pc::Machine& machine, pc::KeyStroke stroke);
  void moveMouse(pc::Machine& machine, const pc::MouseInput& input);

  // Keeps what reached the machine before `time`, to be replayed from the start of a fresh one.
  void keepBefore(pc::Nanos time);
  void startReplay() { replayed_ = 0; }
  // In a turn of the replay: hands `machine` what was logged up to its time.
  void replayUpTo(pc::Machine& machine, pc::Nanos now);
  bool replaying() const { return replayed_ < log_.size(); }

  const std::vector<Event>& events() const { return log_; }

 private:
  static void Deliver(pc::Machine& machine, const Event& event);

  std::vector<Event> log_;
  std::size_t replayed_ = 0;  // events of the log handed to the machine being replayed
};

}  // namespace host
