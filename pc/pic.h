#pragma once
// The master interrupt controller: lines 0-7, vectors 08h-0Fh, line 0 highest priority.
#include <cstdint>

#include "pc/port_bus.h"

namespace pc {

class Machine;

class Pic {
 public:
  // The BIOS leaves the timer, keyboard and cascade lines enabled.
  static constexpr std::uint8_t kBiosMask = 0xB8;

  explicit Pic(Machine& machine);

  // A device raises its line; a request already pending is not counted twice.
  // It is taken at the next interrupt point.
  void request(int line);
  // Highest-priority line that may interrupt now, or -1. The CPU's flag is the machine's business.
  int deliverable() const;
  void acknowledge(int line);
  void endOfInterrupt();

  std::uint8_t mask() const { return imr_; }
  std::uint8_t requested() const { return irr_; }
  std::uint8_t inService() const { return isr_; }

 private:
  std::uint8_t readPort(std::uint16_t port) const;
  void writePort(std::uint16_t port, std::uint8_t value);

  Machine& machine_;
  std::uint8_t irr_ = 0;
  std::uint8_t isr_ = 0;
  std::uint8_t imr_ = kBiosMask;
  bool readIsr_ = false;
  PortHandle ports_;
};

}  // namespace pc
