#include "host/frontends/pacer.h"

#include <thread>

#include "pc/video/vga_timing.h"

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
  follow(behind, kMaxLead, wait);
}

bool Pacer::LastTurnOfFrame(pc::Nanos now, pc::Nanos turn) {
  using namespace pc::vga_timing;
  if (now < 0) return false;
  std::int64_t frame = BeamAt(now).frame;
  pc::Nanos end = TimeOfLine(frame, kDisplayLines);
  if (end <= now) end = TimeOfLine(frame + 1, kDisplayLines);
  return now + turn >= end;
}

void Pacer::paceByFrames(pc::Nanos now, pc::Nanos turn, const Wait& wait) {
  follow(lag(now), LastTurnOfFrame(now, turn) ? kMaxLead : kMaxFrameLead, wait);
}

void Pacer::follow(pc::Nanos behind, pc::Nanos maxLead, const Wait& wait) {
  if (behind < -maxLead) {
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
