#pragma once
// The interrupt controllers: the master (lines 0-7, vectors 08h-0Fh, line 0 highest priority)
// and the slave behind the master's line 2 (lines 8-15, vectors 70h-77h), as on an AT.
#include <cstdint>

#include "pc/core/device.h"
#include "pc/core/interrupt_line.h"
#include "pc/core/port_bus.h"
#include "pc/core/scheduler.h"

namespace pc {

class Pic final : public Device {
 public:
  // The BIOS leaves the timer, keyboard and cascade lines enabled.
  static constexpr std::uint8_t kBiosMask = 0xB8;
  // On the slave only the pointing device's line 12 is open.
  static constexpr std::uint8_t kBiosSlaveMask = 0xEF;

  Pic(PortBus& ports, Scheduler& scheduler);
  // Power-on: nothing requested or in service, the lines masked as the BIOS leaves them.
  void reset() override;

  // A device raises its line (0-15); a request already pending is not counted twice.
  // It is taken at the next interrupt point.
  void request(int line);
  // Line 0-15 as the device on it sees it.
  InterruptLine line(int number) {
    return InterruptLine(number, [this](int n) { request(n); });
  }
  // Highest-priority line (0-15) that may interrupt now, or -1. The CPU's flag is the machine's
  // business.
  int deliverable() const;
  void acknowledge(int line);
  void endOfInterrupt();
  static std::uint8_t VectorOf(int line) {
    return static_cast<std::uint8_t>(line < 8 ? 0x08 + line : 0x70 + (line - 8));
  }

  std::uint8_t mask() const { return master_.imr; }
  std::uint8_t requested() const { return master_.irr; }
  bool anyRequest() const { return (master_.irr | slave_.irr) != 0; }
  std::uint8_t inService() const { return master_.isr; }
  std::uint8_t slaveInService() const { return slave_.isr; }
  std::uint8_t slaveMask() const { return slave_.imr; }
  std::uint8_t slaveRequested() const { return slave_.irr; }

 private:
  struct Chip {
    std::uint8_t irr = 0;
    std::uint8_t isr = 0;
    std::uint8_t imr = 0;
    bool readIsr = false;
    // Highest-priority line of this chip that may interrupt, or -1.
    int deliverable(std::uint8_t extraRequests) const;
    void endOfInterrupt();
    std::uint8_t read(bool dataPort) const;
    void write(bool dataPort, std::uint8_t value);
  };

  void write(Chip& chip, bool dataPort, std::uint8_t value);

  Scheduler& scheduler_;
  Chip master_;
  Chip slave_;
  PortHandle masterPorts_;
  PortHandle slavePorts_;
};

}  // namespace pc
