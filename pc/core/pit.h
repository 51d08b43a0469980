#pragma once
// The interval timer, channel 0: modes 2 and 3, interrupt line 0 once per count. The count is
// derived from the clock, and interrupt times from the load time, so the rate never drifts.
#include <cstdint>

#include "pc/core/device.h"
#include "pc/core/interrupt_line.h"
#include "pc/core/port_bus.h"
#include "pc/core/scheduler.h"

namespace pc {

class Pit final : public Device {
 public:
  static constexpr std::int64_t kInputHz = 1'193'182;

  // Raises `line` once per count.
  Pit(PortBus& ports, Scheduler& scheduler, InterruptLine line);
  // Power-on, as the BIOS leaves it: mode 3, count 65536, running from now.
  void reset() override;

  // Current divisor (1-65536), mode and the count as a read of port 40h would see it.
  std::uint32_t divisor() const { return reload_; }
  std::uint8_t mode() const { return mode_; }
  std::uint16_t currentCount() const;
  std::uint64_t interruptsRaised() const { return raised_; }

  // Input-clock ticks elapsed by virtual time t since `origin`, and the inverse.
  static std::uint64_t TicksBetween(Nanos origin, Nanos t);
  static Nanos TimeOfTicks(Nanos origin, std::uint64_t ticks);

 private:
  void writeControl(std::uint8_t value);
  void writeCount(std::uint8_t value);
  std::uint8_t readCount();
  void start(Nanos at);
  void scheduleNext();
  void onTerminalCount(Nanos due);

  Scheduler& scheduler_;
  InterruptLine line_;
  PortHandle ports_;

  std::uint8_t mode_ = 3;
  std::uint8_t access_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  std::uint32_t reload_ = 65536;
  std::uint32_t pendingReload_ = 0;  // new count written while running: taken at the next reload
  bool running_ = false;
  Nanos origin_ = 0;           // start of the current run of periods
  std::uint64_t periods_ = 0;  // periods completed since origin_
  Registration event_;
  std::uint64_t raised_ = 0;

  bool writeHigh_ = false;
  std::uint8_t writeLow_ = 0;
  bool readHigh_ = false;
  bool latched_ = false;
  std::uint16_t latch_ = 0;
};

}  // namespace pc
