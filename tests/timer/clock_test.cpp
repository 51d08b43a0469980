/*
 * Drives the clock driver on an emulated PC, where time passes through runFor in virtual seconds.
 * The fixture sets the driver up and gives the timer back at the end; in between, the tests
 * install a rate, hand out slots and compare the timer chip's divisor, the slot reloads, the call
 * counters and the BIOS ticks with worked-out values. A new divisor takes effect only after some
 * time has run, so the measurements start after a short run.
 */
#include "timer/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pc/machine.h"
#include "runtime/cpu.h"
#include "runtime/session.h"

namespace {

int g_callsA = 0;
int g_callsB = 0;
void RoutineA() {
  ++g_callsA;
}
void RoutineB() {
  ++g_callsB;
}
void EnablesInterrupts() {
  rt::Sti();
}

class ClockDriver : public ::testing::Test {
 protected:
  ClockDriver() : session_(machine_) {
    // Hooked up before ClockInit so that the banner is caught.
    machine_.setConsoleSink([this](int, std::string_view text) { console_ += text; });
    ClockInit();
    // The counters are globals and outlive each fixture.
    g_callsA = g_callsB = 0;
  }
  ~ClockDriver() override { RestoreClock(); }

  void runFor(double seconds) {
    machine_.advance(static_cast<pc::Nanos>(seconds * pc::kNanosPerSecond));
  }
  std::uint32_t biosTicks() { return machine_.biosTimer().ticks(); }

  pc::Machine machine_;
  rt::Session session_;
  std::string console_;
};

TEST_F(ClockDriver, BannerComesFromTheInitialiser) {
  EXPECT_EQ(console_.rfind("\r\nQUANTREL Internal Clock Driver v1.0\r\n", 0), 0u) << console_;
  EXPECT_EQ(std::count(console_.begin(), console_.end(), '\n'), 3);
}

TEST_F(ClockDriver, RatesBelow19AreRefusedAndDivisorsFollowTheRate) {
  // At 18 a second the divisor would be about 66288, more than the 65536 a 16-bit counter can
  // reach; 19 is the first rate that fits.
  SetClockRate(18);
  EXPECT_EQ(ClockRate, 0);
  EXPECT_EQ(machine_.pit().divisor(), 65536u);
  struct Case {
    std::uint16_t rate;
    std::uint32_t divisor;
    std::uint16_t biosReload;
  };
  // At 1000 a second, 55 interrupts of 1193 counts make 65615, close to the 65536 of one BIOS
  // tick. At 19 and 22 the divisor is already nearest to one tick per interrupt.
  for (Case c : {Case{19, 62798, 1}, Case{22, 54235, 1}, Case{1000, 1193, 55}}) {
    SetClockRate(c.rate);
    runFor(0.1);  // the new count is taken at the next reload
    EXPECT_EQ(ClockRate, c.rate);
    EXPECT_EQ(machine_.pit().divisor(), c.divisor) << c.rate;
    EXPECT_EQ(machine_.pit().mode(), 3);
    EXPECT_EQ(clock_driver::Reload(0), c.biosReload) << c.rate;
    RestoreClock();
  }
}

TEST_F(ClockDriver, SecondInstallIsIgnored) {
  SetClockRate(1000);
  SetClockRate(500);
  // Long enough for a wrongly accepted 500, with a divisor of about 2386, to show.
  runFor(0.1);
  EXPECT_EQ(ClockRate, 1000);
  EXPECT_EQ(machine_.pit().divisor(), 1193u);
}

TEST_F(ClockDriver, SlotsAreHandedOutLowestFirstWithTheirReloads) {
  EXPECT_EQ(AddClockRoutine(10, RoutineA), 0) << "not installed";
  SetClockRate(1000);
  EXPECT_EQ(AddClockRoutine(1001, RoutineA), 0);
  EXPECT_EQ(AddClockRoutine(0, RoutineA), 0);
  EXPECT_EQ(AddClockRoutine(1000, RoutineA), 1);
  EXPECT_EQ(AddClockRoutine(50, RoutineB), 2);
  EXPECT_EQ(clock_driver::Reload(1), 1);
  EXPECT_EQ(clock_driver::Reload(2), 20);
  EXPECT_EQ(AddClockRoutine(7, RoutineB), 3);
  // 1000 / 7 is 142.86, cut down to 142.
  EXPECT_EQ(clock_driver::Reload(3), 142);
  EXPECT_EQ(AddClockRoutine(1, RoutineB), 4);
  EXPECT_EQ(AddClockRoutine(1, RoutineB), 0) << "a fifth routine";
  RemoveClockRoutine(3);
  RemoveClockRoutine(0);  // slot 0 cannot be removed
  RemoveClockRoutine(5);
  EXPECT_EQ(clock_driver::Reload(0), 55);
  // Slot 3 is the only free one, and its reload is now 1000 / 100.
  EXPECT_EQ(AddClockRoutine(100, RoutineB), 3);
  EXPECT_EQ(clock_driver::Reload(3), 10);
}

TEST_F(ClockDriver, RoutinesRunAtTheirRatesAndStopWhenRemoved) {
  SetClockRate(1000);
  ASSERT_EQ(AddClockRoutine(1000, RoutineA), 1);
  ASSERT_EQ(AddClockRoutine(50, RoutineB), 2);
  runFor(0.01);  // let the new divisor take over
  std::uint64_t before = machine_.pit().interruptsRaised();
  int a0 = g_callsA, b0 = g_callsB;
  runFor(2.0);
  auto interrupts = static_cast<int>(machine_.pit().interruptsRaised() - before);
  EXPECT_EQ(interrupts, 2000);
  EXPECT_EQ(g_callsA - a0, interrupts);
  // Slot 2 has a reload of 20, so 2000 interrupts in a row hold exactly 100 calls wherever the
  // count stood at the start.
  EXPECT_EQ(g_callsB - b0, 100);
  RemoveClockRoutine(1);
  a0 = g_callsA;
  runFor(0.5);
  EXPECT_EQ(g_callsA, a0);
}

TEST_F(ClockDriver, BiosTimeOfDayKeepsRunningInSlotZero) {
  struct Case {
    std::uint16_t rate;
    double seconds;
    std::uint32_t ticks;
  };
  // 1000/s: every 55th interrupt, 18.18 a second; 22/s (divisor 54235): every interrupt.
  for (Case c : {Case{1000, 11.0, 200}, Case{22, 10.0, 220}}) {
    SetClockRate(c.rate);
    runFor(0.1);
    std::uint32_t start = biosTicks();
    runFor(c.seconds);
    // The window can cut a tick at either end, hence the tolerance of one.
    EXPECT_NEAR(biosTicks() - start, c.ticks, 1) << c.rate;
    RestoreClock();
  }
}

TEST_F(ClockDriver, RestoreGivesTheTimerBack) {
  SetClockRate(1000);
  AddClockRoutine(1000, RoutineA);
  RestoreClock();
  EXPECT_EQ(ClockRate, 0);
  EXPECT_EQ(AddClockRoutine(10, RoutineA), 0);
  for (int slot = 0; slot < clock_driver::kSlots; ++slot) EXPECT_EQ(clock_driver::Reload(slot), 0);
  runFor(0.1);
  EXPECT_EQ(machine_.pit().divisor(), 65536u);
  int calls = g_callsA;
  std::uint32_t start = biosTicks();
  runFor(10.0);
  EXPECT_EQ(g_callsA, calls);
  // The BIOS rate of about 18.2 a second gives 182 in 10 seconds.
  EXPECT_NEAR(biosTicks() - start, 182, 1);
}

TEST_F(ClockDriver, RoutinesRunWithInterruptsDisabled) {
  // Static, so that the lambda below can use it without a capture.
  static bool sawEnabled = false;
  SetClockRate(100);
  AddClockRoutine(100, EnablesInterrupts);
  AddClockRoutine(100, [] { sawEnabled = sawEnabled || rt::InterruptsEnabled(); });
  runFor(0.5);
  EXPECT_FALSE(sawEnabled) << "a routine's flags are restored before the next slot";
}

}  // namespace
