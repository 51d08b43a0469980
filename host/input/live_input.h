#pragma once
// The host's input as it comes (the window's keys and mouse, the terminal's keys, the page's),
// handed to the machine by events of its queue, as a script's are: each at the nanosecond after
// the front end's turn that took it, in the place among events of that time that a script's
// event has (before any the run scheduled since it began). So a recording of it (input_log.h)
// played by --script meets the program at exactly the same points, and the run repeats bit for
// bit.
#include <cstdint>
#include <deque>

#include "host/input/input_log.h"
#include "host/input/input_script.h"
#include "pc/machine.h"

namespace host {

class LiveInput {
 public:
  // Made where the script's player is, right after it: the places taken there are the ones a
  // replay's script takes. `log` (none: not kept) must outlive it.
  LiveInput(pc::Machine& machine, InputLog* log);
  LiveInput(const LiveInput&) = delete;
  LiveInput& operator=(const LiveInput&) = delete;

  // `e` (its time set here) reaches the machine at the next nanosecond of virtual time, after
  // those handed on before it.
  void hand(ScriptEvent e);
  // A key held down or let go, a key pressed and released, a mouse event.
  void keyDown(const KeyRow& row) { hand(HeldKey(KeyAction::kDown, row)); }
  void keyUp(const KeyRow& row) { hand(HeldKey(KeyAction::kUp, row)); }
  void press(pc::KeyStroke stroke);
  void mouse(const pc::MouseInput& input);
  // Handed on and not yet played.
  bool pending() const { return !queue_.empty(); }

 private:
  static ScriptEvent HeldKey(KeyAction action, const KeyRow& row);
  void scheduleFront();

  // More places than a run can use: a day of the host's input at any rate it can come.
  static constexpr std::uint64_t kOrders = std::uint64_t{1} << 32;

  pc::Machine& machine_;
  InputLog* log_;
  std::uint64_t firstOrder_;
  std::uint64_t handed_ = 0;
  struct Queued {
    ScriptEvent event;
    std::uint64_t order;
  };
  std::deque<Queued> queue_;
  pc::Registration scheduled_;  // the front's event
};

}  // namespace host
