#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

// Counts timer interrupts over `seconds` of virtual time at divisor `divisor` in `mode`.
int InterruptsIn(double seconds, std::uint32_t divisor, std::uint8_t controlWord) {
  pc::Machine m;
  int count = 0;
  m.setVector(0x08, [&](pc::Registers&) {
    ++count;
    m.out(0x20, 0x20);
  });
  m.out(0x43, controlWord);
  m.out(0x40, static_cast<std::uint8_t>(divisor));
  m.out(0x40, static_cast<std::uint8_t>(divisor >> 8));
  pc::Nanos start = m.now();
  m.advanceTo(start + static_cast<pc::Nanos>(seconds * pc::kNanosPerSecond));
  return count;
}

TEST(Pit, InterruptRatesFollowTheDivisor) {
  struct Case {
    std::uint32_t divisor;
    std::uint8_t control;
    double seconds;
    int expected;
  };
  // 1193182 / divisor interrupts a second; a divisor written as 0 means 65536.
  const Case cases[] = {
      {0, 0x36, 10.0, 182},      // 18.2065 a second, mode 3
      {1193, 0x36, 1.0, 1000},   // 1000.15 a second
      {1193, 0x34, 1.0, 1000},   // mode 2 interrupts at the same rate
      {62798, 0x36, 10.0, 190},  // 19.0003 a second
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InterruptsIn(c.seconds, c.divisor, c.control), c.expected)
        << "divisor " << c.divisor << " control " << std::hex << int(c.control);
  }
}

TEST(Pit, NoDriftOverALongRun) {
  // 3600 s at 1000.15 Hz: 3600549 interrupts; a running sum of rounded periods would drift.
  EXPECT_EQ(InterruptsIn(3600.0, 1193, 0x36), 3600549);
}

TEST(Pit, LatchedCountInMode2ReadsBackFrozen) {
  pc::Machine m;
  m.out(0x43, 0x34);
  m.out(0x40, 0x00);
  m.out(0x40, 0x00);  // 65536
  pc::Nanos loaded = m.now();
  m.advanceTo(loaded + 10 * pc::kNanosPerMilli);
  std::uint16_t expected = m.pit().currentCount();
  m.out(0x43, 0x00);                  // latch
  m.advance(5 * pc::kNanosPerMilli);  // the counter runs on; the latch does not
  std::uint8_t lo = m.in(0x40);
  std::uint8_t hi = m.in(0x40);
  EXPECT_EQ(lo | (hi << 8), expected);
  // 10 ms at 1.193182 MHz is 11931 input clocks (plus the 1 us of the latch write).
  EXPECT_NEAR(65536 - expected, 11932, 2);
  // The next pair of reads is live again.
  std::uint16_t live = static_cast<std::uint16_t>(m.in(0x40) | (m.in(0x40) << 8));
  EXPECT_LT(live, expected);
}

TEST(Pit, Mode3CountsDownByTwo) {
  pc::Machine m;
  m.out(0x43, 0x36);
  m.out(0x40, 100);
  m.out(0x40, 0);
  pc::Nanos loaded = m.now() - pc::kPortAccessCost;  // the count starts when it is written
  m.advanceTo(loaded + pc::Pit::TimeOfTicks(0, 10));
  EXPECT_EQ(m.pit().currentCount(), 80);
}

TEST(BiosTimer, TickCountAfterTenSecondsAndMidnightRollOver) {
  pc::Machine m;
  m.advanceTo(10 * pc::kNanosPerSecond);
  EXPECT_EQ(m.biosTimer().ticks(), 182u);

  pc::MachineConfig late;
  late.startTicks = pc::BiosTimer::kTicksPerDay - 1;
  pc::Machine n(late);
  n.advanceTo(120 * pc::kNanosPerMilli);  // two ticks
  EXPECT_EQ(n.biosTimer().ticks(), 1u);
  EXPECT_EQ(n.memory().read8(0x470), 1);
}

}  // namespace
