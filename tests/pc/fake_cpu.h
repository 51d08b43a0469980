#pragma once
// The CPU's side for devices built without a Machine: a CPU that keeps the vectors, runs INT n
// at once and records the software interrupts and port output (time does not pass through it),
// and port accesses that take an access's time, as the CPU's would.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "pc/core/costs.h"
#include "pc/core/cpu.h"
#include "pc/core/port_bus.h"
#include "pc/core/scheduler.h"
#include "pc/core/unimplemented_accesses.h"

namespace pctest {

class FakeCpu final : public pc::Cpu {
 public:
  std::array<pc::InterruptHandler, 256> vectors;
  std::vector<std::uint8_t> calls;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> outs;

  void setVector(std::uint8_t n, pc::InterruptHandler handler) override { vectors[n] = handler; }
  void interrupt(std::uint8_t vector, pc::Registers& regs) override {
    calls.push_back(vector);
    if (vectors[vector]) vectors[vector](regs);
  }
  void out(std::uint16_t port, std::uint8_t value) override { outs.emplace_back(port, value); }
  void sti() override {}
  void advance(pc::Nanos) override {}
  void idle(pc::Nanos) override {}
  void notePoll(std::uint32_t, std::uint32_t, pc::Nanos, pc::Nanos) override {}
};

// Port accesses that take the time an access takes, as the CPU's would.
struct TimedBus {
  pc::UnimplementedAccesses unimplemented;
  pc::PortBus ports{unimplemented};
  pc::Scheduler clock;
  void out(std::uint16_t port, std::uint8_t value) {
    ports.write8(port, value);
    clock.runUntil(clock.now() + pc::kPortAccessCost);
  }
  std::uint8_t in(std::uint16_t port) {
    std::uint8_t v = ports.read8(port);
    clock.runUntil(clock.now() + pc::kPortAccessCost);
    return v;
  }
};

}  // namespace pctest
