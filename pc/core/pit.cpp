/*
 * Works out channel 0's count from virtual time instead of stepping it, and raises the interrupt
 * line once per period. A control word at port 43h stops the counter, and a count written at 40h
 * starts it again. The event at the end of each period schedules the next one.
 */
#include "pc/core/pit.h"

#include <utility>

#include "pc/core/ticks.h"

namespace pc {

Pit::Pit(PortBus& ports, Scheduler& scheduler, InterruptLine line)
    : scheduler_(scheduler), line_(std::move(line)) {
  ports_ = ports.claim(0x40, 4,
                       PortHandlers{.read8 = [this](std::uint16_t p) -> std::uint8_t {
                                      return p == 0x40 ? readCount() : 0xFF;
                                    },
                                    .write8 =
                                        [this](std::uint16_t p, std::uint8_t v) {
                                          if (p == 0x43) writeControl(v);
                                          if (p == 0x40) writeCount(v);
                                        }});
  reset();
}

void Pit::reset() {
  event_.release();
  mode_ = 3;
  access_ = 3;
  reload_ = 65536;
  raised_ = 0;
  writeHigh_ = false;
  writeLow_ = 0;
  readHigh_ = false;
  latched_ = false;
  latch_ = 0;
  start(scheduler_.now());
}

std::uint64_t Pit::TicksBetween(Nanos origin, Nanos t) {
  if (t <= origin) return 0;
  return TicksIn(static_cast<std::uint64_t>(t - origin), kInputHz, kNanosPerSecond);
}

Nanos Pit::TimeOfTicks(Nanos origin, std::uint64_t ticks) {
  // Rounded up, so that TicksBetween(origin, TimeOfTicks(origin, n)) == n.
  return origin + static_cast<Nanos>(TimeForTicks(ticks, kInputHz, kNanosPerSecond));
}

// reload_ must be set before this, as the first event is timed from it; a count still waiting is
// dropped.
void Pit::start(Nanos at) {
  running_ = true;
  origin_ = at;
  periods_ = 0;
  pendingReload_ = 0;
  scheduleNext();
}

void Pit::scheduleNext() {
  // Counted from origin_, not from the last event, so rounding does not add up: a reload of 1000
  // gives events at ticks 1000, 2000, 3000.
  Nanos when = TimeOfTicks(origin_, (periods_ + 1) * reload_);
  event_ = scheduler_.schedule(when, [this](Nanos due) { onTerminalCount(due); });
}

void Pit::onTerminalCount(Nanos due) {
  event_ = {};
  ++raised_;
  line_.raise();
  if (pendingReload_) {
    reload_ = pendingReload_;
    pendingReload_ = 0;
    // The new count's first period begins when the old one was due, even if the event runs late.
    origin_ = due;
    periods_ = 0;
  } else {
    ++periods_;
  }
  scheduleNext();
}

std::uint16_t Pit::currentCount() const {
  if (!running_) return static_cast<std::uint16_t>(reload_);
  std::uint64_t into = TicksBetween(origin_, scheduler_.now()) % reload_;
  std::uint32_t count;
  if (mode_ == 3) {
    // Steps down by two and runs through its range twice per period.
    std::uint32_t half = reload_ / 2 ? reload_ / 2 : 1;
    // With a reload of 1000 the count is 1000 at tick 0, 2 at tick 499 and 1000 again at tick 500.
    count = reload_ - 2 * static_cast<std::uint32_t>(into % half);
  } else {
    count = reload_ - static_cast<std::uint32_t>(into);
  }
  return static_cast<std::uint16_t>(count);  // 65536 reads as 0
}

void Pit::writeControl(std::uint8_t value) {
  if ((value >> 6) != 0) return;  // only channel 0 is wired to anything here
  std::uint8_t access = (value >> 4) & 3;
  if (access == 0) {
    // A second latch before the first is read out keeps the first value.
    if (!latched_) {
      latch_ = currentCount();
      latched_ = true;
      readHigh_ = false;
    }
    return;
  }
  access_ = access;
  std::uint8_t mode = (value >> 1) & 7;
  mode_ = mode >= 6 ? static_cast<std::uint8_t>(mode - 4) : mode;
  writeHigh_ = false;
  readHigh_ = false;
  latched_ = false;
  // A control word stops the counter until a new count is written.
  running_ = false;
  event_.release();
}

void Pit::writeCount(std::uint8_t value) {
  std::uint32_t count;
  if (access_ == 3) {
    // Low byte first: 34h then 12h makes 1234h, and the count is untouched until the second byte.
    if (!writeHigh_) {
      writeLow_ = value;
      writeHigh_ = true;
      return;
    }
    writeHigh_ = false;
    count = writeLow_ | (std::uint32_t{value} << 8);
  } else if (access_ == 1) {
    count = value;
  } else {
    count = std::uint32_t{value} << 8;
  }
  if (count == 0) count = 65536;
  // Modes 2 and 3 finish the running period first; a further write before its end replaces the
  // waiting count.
  if (running_ && (mode_ == 2 || mode_ == 3)) {
    pendingReload_ = count;
  } else {
    reload_ = count;
    start(scheduler_.now());
  }
}

std::uint8_t Pit::readCount() {
  // A latched value stays until its last byte is read, so both halves come from one moment;
  // without a latch each read takes the count afresh.
  std::uint16_t v = latched_ ? latch_ : currentCount();
  if (access_ == 1) {
    latched_ = false;
    return static_cast<std::uint8_t>(v);
  }
  if (access_ == 2) {
    latched_ = false;
    return static_cast<std::uint8_t>(v >> 8);
  }
  if (!readHigh_) {
    readHigh_ = true;
    return static_cast<std::uint8_t>(v);
  }
  readHigh_ = false;
  latched_ = false;
  return static_cast<std::uint8_t>(v >> 8);
}

}  // namespace pc
