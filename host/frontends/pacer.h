#pragma once
// Keeps virtual time in step with the wall clock, by one rule for every front end: a machine
// more than kMaxLead ahead waits for the wall clock; one more than kMaxLag behind forgets the
// lag instead of racing to make it up, so that a stalled host resumes at normal speed. The
// window and the terminal wait only in the last turn before each of the VGA's frames ends
// (paceByFrames): one wake-up a frame, and the frame shown when its time comes.
#include <chrono>
#include <functional>

#include "pc/core/costs.h"

namespace host {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr pc::Nanos kMaxLag = 250 * pc::kNanosPerMilli;
  // Waiting in pieces of a few milliseconds wakes the host a few hundred times a second rather
  // than at every turn. The sound device keeps a longer queue than this.
  static constexpr pc::Nanos kMaxLead = 4 * pc::kNanosPerMilli;

  // Waits for as long as given; it may end the wait early. Without one, a sleep.
  using Wait = std::function<void(std::chrono::nanoseconds)>;

  // Virtual time `virtualNow` is now on the wall clock.
  void start(pc::Nanos virtualNow);
  // How far virtual time `now` is behind the wall clock (negative: ahead).
  pc::Nanos lag(pc::Nanos now) const;
  // The rule at virtual time `now`.
  void pace(pc::Nanos now, const Wait& wait = {});
  // The rule kept only in the last turn (of `turn`) before each of the VGA's frames ends, or in
  // the first turn after a frame's end that no turn came before: the machine runs up to a frame
  // ahead between the two.
  void paceByFrames(pc::Nanos now, pc::Nanos turn, const Wait& wait = {});
  // Whether the turn at `now` is the last (of `turn`) before a frame of the VGA ends.
  static bool LastTurnOfFrame(pc::Nanos now, pc::Nanos turn);
  // When the first of the VGA's frames to end after `now` ends.
  static pc::Nanos NextFrameEnd(pc::Nanos now);

  // The rule against a clock of the front end's own that says how far the machine is behind
  // it (negative: ahead), such as the sound the page has queued.
  void paceBy(pc::Nanos behind, const Wait& wait = {});
  // Wall time between the two calls does not count (the window was minimised).
  void pause();
  void resume();

 private:
  void follow(pc::Nanos behind, pc::Nanos maxLead, const Wait& wait);

  Clock::time_point origin_{};  // the wall time of virtual time 0
  Clock::time_point pausedAt_{};
  bool paused_ = false;
  pc::Nanos frameEnd_ = -1;  // the end of the frame whose last turn is yet to come
};

}  // namespace host
