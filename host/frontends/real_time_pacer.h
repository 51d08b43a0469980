#pragma once
// Keeps virtual time in step with the wall clock: sleeps when the machine runs ahead; when the
// host falls far behind it forgets the lag instead of racing to make it up.
#include <chrono>
#include <functional>

#include "pc/core/costs.h"

namespace host {

class RealTimePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // Beyond this the lag is dropped: a stalled host resumes at normal speed.
  static constexpr pc::Nanos kMaxLag = 250 * pc::kNanosPerMilli;
  // The machine may run this far ahead before a sleep: sleeping in pieces of a few
  // milliseconds wakes the host a few hundred times a second rather than at every call. The
  // sound device keeps a longer queue than this.
  static constexpr pc::Nanos kMaxLead = 4 * pc::kNanosPerMilli;

  void start(pc::Nanos virtualNow);
  // Waits for as long as given; it may end the wait early.
  using Wait = std::function<void(std::chrono::nanoseconds)>;

  // Sleeps until the wall clock reaches virtual time `now`, once that is kMaxLead away; with
  // `wait`, waits through it instead.
  void pace(pc::Nanos now, const Wait& wait = {});
  // How far virtual time `now` is behind the wall clock (negative: ahead).
  pc::Nanos lag(pc::Nanos now) const;
  // Wall time between the two calls does not count (the window was minimised).
  void pause();
  void resume();

 private:
  Clock::time_point origin_{};  // the wall time of virtual time 0
  Clock::time_point pausedAt_{};
  bool paused_ = false;
};

}  // namespace host
