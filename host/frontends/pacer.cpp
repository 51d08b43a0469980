#include "host/frontends/pacer.h"

#include <thread>

namespace host {

void Pacer::start(pc::Nanos virtualNow) {
  origin_ = Clock::now() - std::chrono::nanoseconds(virtualNow);
}

pc::Nanos Pacer::lag(pc::Nanos now) const {
  auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin_);
  return static_cast<pc::Nanos>(wall.count()) - now;
}

void Pacer::pace(pc::Nanos now, const Wait& wait) {
  paceBy(lag(now), wait);
}

void Pacer::paceBy(pc::Nanos behind, const Wait& wait) {
  if (behind < -kMaxLead) {
    if (wait)
      wait(std::chrono::nanoseconds(-behind));
    else
      std::this_thread::sleep_for(std::chrono::nanoseconds(-behind));
  } else if (behind > kMaxLag) {
    origin_ += std::chrono::nanoseconds(behind);
  }
}

void Pacer::pause() {
  if (paused_) return;
  paused_ = true;
  pausedAt_ = Clock::now();
}

void Pacer::resume() {
  if (!paused_) return;
  paused_ = false;
  origin_ += Clock::now() - pausedAt_;
}

}  // namespace host
