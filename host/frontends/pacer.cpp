/*
 * Measures the machine against the wall clock through origin_, which start() sets and resume()
 * shifts. pace(), paceBy() and paceByFrames() all decide in follow(), which waits, moves origin_
 * or does nothing.
 */
#include "host/frontends/pacer.h"

#include <algorithm>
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

// The end is where the displayed lines stop, so a `now` at or after that point in its frame gets
// the next frame's end.
pc::Nanos Pacer::NextFrameEnd(pc::Nanos now) {
  using namespace pc::vga_timing;
  std::int64_t frame = now < 0 ? 0 : BeamAt(now).frame;
  pc::Nanos end = TimeOfLine(frame, kDisplayLines);
  return end > now ? end : TimeOfLine(frame + 1, kDisplayLines);
}

bool Pacer::LastTurnOfFrame(pc::Nanos now, pc::Nanos turn) {
  return now + turn >= NextFrameEnd(now);
}

void Pacer::paceByFrames(pc::Nanos now, pc::Nanos turn, const Wait& wait) {
  // The other turns need no look at the clock.
  if (frameEnd_ < 0) frameEnd_ = NextFrameEnd(now);
  if (now + turn < frameEnd_) return;
  // This frame's last turn, or the first after one that came too late to be it.
  frameEnd_ = NextFrameEnd(std::max(now, frameEnd_));
  // With 1 ms turns and a frame ending at 10 ms, the turn at 9 waits here. std::max has already
  // moved frameEnd_ past 10, or the turn at 10 would wait again.
  follow(lag(now), kMaxLead, wait);
}

void Pacer::follow(pc::Nanos behind, pc::Nanos maxLead, const Wait& wait) {
  if (behind < -maxLead) {
    if (wait)
      wait(std::chrono::nanoseconds(-behind));
    else
      std::this_thread::sleep_for(std::chrono::nanoseconds(-behind));
  } else if (behind > kMaxLag) {
    // Moving the origin by all of the lag makes it zero: 300 ms behind is forgotten, 200 ms is
    // left to be caught up.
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
