/*
 * Plays scripted input as a chain of scheduled callbacks: the constructor reserves one order
 * number per event and schedules the first, then each callback schedules its successor before it
 * logs and plays its own event. PlayInput holds no state, so it works without a player.
 */
#include "host/input/script_player.h"

#include "host/input/key_delivery.h"

namespace host {

void PlayInput(pc::Machine& machine, const ScriptEvent& e) {
  if (!e.isKey) {
    machine.mouseInput(e.mouse);
  } else if (e.action == KeyAction::kDown) {
    machine.keyboardController().send(MakeCodes(*e.row));
  } else if (e.action == KeyAction::kUp) {
    machine.keyboardController().send(BreakCodes(*e.row));
  } else {
    DeliverPress(machine, e.key);
  }
}

ScriptPlayer::ScriptPlayer(pc::Machine& machine, const std::vector<ScriptEvent>& events,
                           InputLog* log)
    : machine_(machine),
      events_(events),
      log_(log),
      firstOrder_(machine.scheduler().reserveOrder(events.size())) {
  scheduleNext();
}

void ScriptPlayer::scheduleNext() {
  if (next_ == events_.size()) return;
  const std::size_t index = next_++;
  // The order number depends on the index alone: the third event gets firstOrder_ + 2 however late
  // it is scheduled, which keeps events of equal time in list order.
  pending_ = machine_.scheduler().scheduleReserved(events_[index].time, firstOrder_ + index,
                                                   [this, index](pc::Nanos) {
                                                     scheduleNext();
                                                     if (log_) log_->append(events_[index]);
                                                     PlayInput(machine_, events_[index]);
                                                   });
}

}  // namespace host
