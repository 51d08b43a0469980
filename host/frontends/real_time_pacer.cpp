/*
 * Sleeps off a lead and drops a long lag, both measured from origin_, so start() has to set that
 * before pace() means anything.
 */
#include "host/frontends/real_time_pacer.h"

#include <thread>

namespace host {

void RealTimePacer::start(pc::Nanos virtualNow) {
  origin_ = Clock::now() - std::chrono::nanoseconds(virtualNow);
}

pc::Nanos RealTimePacer::lag(pc::Nanos now) const {
  auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin_);
  return static_cast<pc::Nanos>(wall.count()) - now;
}

void RealTimePacer::pace(pc::Nanos now, const Wait& wait) {
  pc::Nanos behind = lag(now);
  // The wait covers the whole lead: 5 ms ahead waits 5 ms, 3 ms not at all.
  if (behind < -kMaxLead) {
    if (wait)
      wait(std::chrono::nanoseconds(-behind));
    else
      std::this_thread::sleep_for(std::chrono::nanoseconds(-behind));
  } else if (behind > kMaxLag) {
    origin_ += std::chrono::nanoseconds(behind);
  }
}

void RealTimePacer::pause() {
  if (paused_) return;
  paused_ = true;
  pausedAt_ = Clock::now();
}

void RealTimePacer::resume() {
  if (!paused_) return;
  paused_ = false;
  // Shifted by the pause's length, the origin gives the same lag as when pause() was called.
  origin_ += Clock::now() - pausedAt_;
}

}  // namespace host
