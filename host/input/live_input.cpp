#include "host/input/live_input.h"

#include <algorithm>

#include "host/input/key_delivery.h"

namespace host {

void LiveInput::Deliver(pc::Machine& machine, const Event& event) {
  switch (event.kind) {
    case Event::Kind::KeyCodes:
      machine.keyboardController().send(event.codes);
      break;
    case Event::Kind::Keystroke:
      DeliverPress(machine, event.stroke);
      break;
    case Event::Kind::Mouse:
      machine.mouseInput(event.mouse);
      break;
  }
}

void LiveInput::sendCodes(pc::Machine& machine, std::vector<std::uint8_t> codes) {
  Event e;
  e.time = machine.now();
  e.kind = Event::Kind::KeyCodes;
  e.codes = std::move(codes);
  Deliver(machine, e);
  log_.push_back(std::move(e));
  replayed_ = log_.size();
}

void LiveInput::pressKey(pc::Machine& machine, pc::KeyStroke stroke) {
  Event e;
  e.time = machine.now();
  e.kind = Event::Kind::Keystroke;
  e.stroke = stroke;
  Deliver(machine, e);
  log_.push_back(std::move(e));
  replayed_ = log_.size();
}

void LiveInput::moveMouse(pc::Machine& machine, const pc::MouseInput& input) {
  Event e;
  e.time = machine.now();
  e.kind = Event::Kind::Mouse;
  e.mouse = input;
  Deliver(machine, e);
  log_.push_back(std::move(e));
  replayed_ = log_.size();
}

void LiveInput::keepBefore(pc::Nanos time) {
  auto end =
      std::find_if(log_.begin(), log_.end(), [time](const Event& e) { return e.time >= time; });
  log_.erase(end, log_.end());
  replayed_ = log_.size();
}

void LiveInput::replayUpTo(pc::Machine& machine, pc::Nanos now) {
  while (replayed_ < log_.size() && log_[replayed_].time <= now)
    Deliver(machine, log_[replayed_++]);
}

}  // namespace host
