#include "host/input/script_player.h"

#include "host/input/key_delivery.h"

namespace host {

ScriptPlayer::ScriptPlayer(pc::Machine& machine, const std::vector<ScriptEvent>& events)
    : machine_(machine),
      events_(events),
      firstOrder_(machine.scheduler().reserveOrder(events.size())) {
  scheduleNext();
}

void ScriptPlayer::scheduleNext() {
  if (next_ == events_.size()) return;
  const std::size_t index = next_++;
  pending_ = machine_.scheduler().scheduleReserved(events_[index].time, firstOrder_ + index,
                                                   [this, index](pc::Nanos) {
                                                     scheduleNext();
                                                     play(events_[index]);
                                                   });
}

void ScriptPlayer::play(const ScriptEvent& e) {
  if (!e.isKey) {
    machine_.mouseInput(e.mouse);
  } else if (e.action == KeyAction::kDown) {
    machine_.keyboardController().send(MakeCodes(*e.row));
  } else if (e.action == KeyAction::kUp) {
    machine_.keyboardController().send(BreakCodes(*e.row));
  } else {
    DeliverPress(machine_, e.key);
  }
}

}  // namespace host
