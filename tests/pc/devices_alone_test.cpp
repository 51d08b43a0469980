// Devices built without a Machine: each gets the core pieces it uses, real or fake. This target
// links the subsystem libraries only, so a device that reached for the machine would not link.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "fake_cpu.h"
#include "pc/bios/bios_timer.h"
#include "pc/core/cpu.h"
#include "pc/core/dma_controller.h"
#include "pc/core/interrupt_line.h"
#include "pc/core/memory.h"
#include "pc/core/pit.h"
#include "pc/core/port_bus.h"
#include "pc/core/scheduler.h"
#include "pc/sound/audio_mixer.h"
#include "pc/sound/sb_dsp.h"

namespace {

using pc::Nanos;
constexpr Nanos kMicro = pc::kNanosPerMicro;

// An interrupt line that remembers when it was raised.
struct FakeLine {
  explicit FakeLine(pc::Scheduler& c) : clock(c) {}
  pc::Scheduler& clock;
  std::vector<Nanos> raised;
  pc::InterruptLine line(int number) {
    return pc::InterruptLine(number, [this](int) { raised.push_back(clock.now()); });
  }
};

using pctest::FakeCpu;

using Bus = pctest::TimedBus;

TEST(DevicesAlone, DspTransferRaisesItsLineOnceAtTheEndThroughARealDmaChannel) {
  Bus bus;
  pc::Memory memory;
  pc::AudioMixer mixer;
  FakeLine irq(bus.clock);
  pc::DmaController dma(bus.ports, memory);
  pc::SbDsp dsp(bus.ports, bus.clock, mixer, 0x220, irq.line(5), dma.connect(1), bus.unimplemented);
  EXPECT_EQ(dsp.irq(), 5);

  // Channel 1: 100 bytes from 12340h, single cycle, out of memory.
  bus.out(0x0A, 0x05);
  bus.out(0x0C, 0);
  bus.out(0x02, 0x40);
  bus.out(0x02, 0x23);
  bus.out(0x83, 0x01);
  bus.out(0x03, 99);
  bus.out(0x03, 0);
  bus.out(0x0B, 0x49);
  bus.out(0x0A, 0x01);

  // 20 µs a byte, 100 bytes; the last command byte starts the transfer.
  for (int b : {0x40, 236, 0x14, 99}) {
    bus.clock.runUntil(bus.clock.now() + 10 * kMicro);
    bus.out(0x22C, static_cast<std::uint8_t>(b));
  }
  bus.clock.runUntil(bus.clock.now() + 10 * kMicro);
  Nanos start = bus.clock.now();
  bus.ports.write8(0x22C, 0);
  bus.clock.runUntil(start + 100 * 20 * kMicro - 1);
  EXPECT_TRUE(irq.raised.empty());
  bus.clock.runUntil(start + pc::kNanosPerMilli * 10);
  ASSERT_EQ(irq.raised.size(), 1u);
  EXPECT_EQ(irq.raised[0], start + 100 * 20 * kMicro);
  EXPECT_EQ(dsp.bytesFetched(), 100u);
  EXPECT_EQ(dma.channel(1).count, 0xFFFF) << "the channel reached its terminal count";
  EXPECT_EQ(dma.physicalAddress(1), 0x12340u + 100);
}

TEST(DevicesAlone, TimerRaisesItsLineOncePerCount) {
  pc::UnimplementedAccesses unimplemented;
  pc::PortBus ports(unimplemented);
  pc::Scheduler clock;
  FakeLine line(clock);
  pc::Pit pit(ports, clock, line.line(0));
  clock.runUntil(pc::kNanosPerSecond);
  // 65536 input clocks a count at 1 193 182 Hz: 18 whole counts in a second.
  ASSERT_EQ(line.raised.size(), 18u);
  EXPECT_EQ(line.raised[0], pc::Pit::TimeOfTicks(0, 65536));
  EXPECT_EQ(line.raised[17], pc::Pit::TimeOfTicks(0, 18 * 65536));
  EXPECT_EQ(pit.interruptsRaised(), 18u);
}

TEST(DevicesAlone, BiosTickCountsChainsTheUserHookAndEndsTheInterrupt) {
  FakeCpu cpu;
  pc::Memory memory;
  pc::BiosTimer timer(cpu, memory, pc::BiosTimer::kTicksPerDay - 1);
  ASSERT_TRUE(cpu.vectors[0x08]);
  pc::Registers regs;
  cpu.vectors[0x08](regs);
  EXPECT_EQ(timer.ticks(), 0u) << "midnight";
  EXPECT_EQ(memory.read8(pc::bda::kMidnightFlag), 1);
  EXPECT_EQ(cpu.calls, std::vector<std::uint8_t>{0x1C});
  ASSERT_EQ(cpu.outs.size(), 1u);
  EXPECT_EQ(cpu.outs[0], (std::pair<std::uint16_t, std::uint8_t>{0x20, 0x20}));
  cpu.vectors[0x08](regs);
  EXPECT_EQ(timer.ticks(), 1u);
}

}  // namespace
