#include "host/input/live_input.h"

#include <stdexcept>
#include <utility>

#include "host/input/script_player.h"

namespace host {

LiveInput::LiveInput(pc::Machine& machine, InputLog* log)
    : machine_(machine), log_(log), firstOrder_(machine.scheduler().reserveOrder(kOrders)) {}

ScriptEvent LiveInput::HeldKey(KeyAction action, const KeyRow& row) {
  ScriptEvent e;
  e.action = action;
  e.row = &row;
  e.key = {row.scan, 0};
  return e;
}

void LiveInput::press(pc::KeyStroke stroke) {
  ScriptEvent e;
  e.key = stroke;
  hand(e);
}

void LiveInput::mouse(const pc::MouseInput& input) {
  ScriptEvent e;
  e.isKey = false;
  e.mouse = input;
  hand(e);
}

void LiveInput::hand(ScriptEvent e) {
  if (handed_ == kOrders) throw std::length_error("live input: more events than a run can hold");
  // Never at the turn's own moment: the program has gone on from there, and a script's event
  // at that time would have come before it did.
  e.time = machine_.now() + 1;
  queue_.push_back({e, firstOrder_ + handed_++});
  if (queue_.size() == 1) scheduleFront();
}

void LiveInput::scheduleFront() {
  if (queue_.empty()) return;
  const Queued& front = queue_.front();
  scheduled_ =
      machine_.scheduler().scheduleReserved(front.event.time, front.order, [this](pc::Nanos) {
        ScriptEvent e = queue_.front().event;
        queue_.pop_front();
        scheduleFront();
        if (log_) log_->append(e);
        PlayInput(machine_, e);
      });
}

}  // namespace host
