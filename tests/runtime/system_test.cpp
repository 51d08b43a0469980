/*
 * Checks the run-time library against an emulated machine: error addresses, keyboard reads,
 * delays, random numbers, number formatting and the exit chain. The tests on the fixture get a new
 * machine with a session on it, change the machine's keyboard queue or timer directly, then call
 * the library's free functions and compare what comes back. Those functions take no machine
 * argument, so the session has to exist before they are called. The exit chain test goes through
 * Execute with a machine of its own instead.
 */
#include "runtime/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <source_location>
#include <string>
#include <string_view>

#include "pc/machine.h"
#include "runtime/console.h"
#include "runtime/cpu.h"
#include "runtime/error_address.h"
#include "runtime/keyboard.h"
#include "runtime/program.h"
#include "runtime/session.h"

namespace {

struct Fixture : ::testing::Test {
  pc::Machine machine;
  // Declared after the machine because it is built from a reference to it; members are destroyed
  // in reverse order, so the session also goes first.
  rt::Session session{machine};
};

using Runtime = Fixture;

// The address of a run-time error comes from the source's name and line, so the name the
// compiler records must not depend on where the tree was built.
TEST(ErrorAddress, SourceNamesAreRelativeToTheSourceRoot) {
  EXPECT_EQ(std::string_view(std::source_location::current().file_name()),
            "tests/runtime/system_test.cpp");
}

// SSSS:OOOO: four upper-case hex digits each, zero-padded; the offset is the line, the segment
// the same for every line of one source.
TEST(ErrorAddress, IsTheSourcesHashAndTheLineInHex) {
  auto first = std::source_location::current();
  auto second = std::source_location::current();
  std::string a = rt::ErrorAddress(first), b = rt::ErrorAddress(second);
  // Nine characters: four for the segment, the colon, four for the offset.
  ASSERT_EQ(a.size(), 9u) << a;
  EXPECT_EQ(a[4], ':');
  EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF:"), std::string::npos) << a;
  char line[8];
  std::snprintf(line, sizeof line, "%04X", static_cast<unsigned>(first.line()));
  EXPECT_EQ(a.substr(5), line);
  EXPECT_EQ(a.substr(0, 4), b.substr(0, 4));
  EXPECT_NE(a.substr(5), b.substr(5));
}

TEST_F(Runtime, ReadKeyGivesZeroThenScanCodeForExtendedKey) {
  // A stroke is the scan code, then the character; character 0 marks a key that has none, which
  // ReadKey hands over in two reads.
  machine.keyboard().push({0x3B, 0x00});  // F1
  machine.keyboard().push({0x1E, 'a'});
  EXPECT_TRUE(rt::KeyPressed());
  EXPECT_EQ(rt::ReadKey(), 0);
  EXPECT_TRUE(rt::KeyPressed()) << "the scan code still waits";
  EXPECT_EQ(rt::ReadKey(), 0x3B);
  EXPECT_EQ(rt::ReadKey(), 'a');
  EXPECT_FALSE(rt::KeyPressed());
}

TEST_F(Runtime, DelayMovesTimeWhileTheTimerKeepsTicking) {
  std::uint32_t before = machine.biosTimer().ticks();
  pc::Nanos t0 = machine.now();
  rt::Delay(1000);
  EXPECT_EQ(machine.now() - t0, pc::kNanosPerSecond);
  // The PC timer ticks about 18.2 times a second, so one second from a new machine holds 18 whole
  // ticks.
  EXPECT_EQ(machine.biosTimer().ticks() - before, 18u);
}

TEST_F(Runtime, RandomIsDeterministicAndInRange) {
  rt::RandSeed = 42;
  std::vector<int> first;
  for (int i = 0; i < 100; ++i) first.push_back(rt::Random(10));
  // Putting the same seed back must replay the same sequence.
  rt::RandSeed = 42;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(rt::Random(10), first[static_cast<std::size_t>(i)]);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](int v) { return v >= 0 && v < 10; }));
  // An empty range has no valid result, so 0 is the agreed answer.
  EXPECT_EQ(rt::Random(0), 0);
}

TEST_F(Runtime, RandomizeSeedsFromTheDosTime) {
  machine.biosTimer().setTicks(1000);
  rt::Randomize();
  std::uint32_t a = rt::RandSeed;
  machine.biosTimer().setTicks(2000);
  rt::Randomize();
  EXPECT_NE(a, rt::RandSeed);
}

TEST_F(Runtime, IntToStrPadsToTheFieldWidth) {
  EXPECT_EQ(rt::IntToStr(42, 5), "   42");
  EXPECT_EQ(rt::IntToStr(-7), "-7");
  // The width is a minimum: six digits in a field of three are not cut.
  EXPECT_EQ(rt::IntToStr(123456, 3), "123456");
}

// The exit chain: each unit saves the procedure it found and puts it back when it runs.
std::vector<int> g_exitOrder;
rt::ExitProcedure g_savedA = nullptr;
rt::ExitProcedure g_savedB = nullptr;
void ExitA() {
  g_exitOrder.push_back(1);
  // Without this the chain would not move on to the procedure installed before this one.
  rt::ExitProc = g_savedA;
}
void ExitB() {
  g_exitOrder.push_back(2);
  rt::ExitProc = g_savedB;
}

TEST(ExitChain, RunsLastInstalledFirstAndSeesTheExitCode) {
  pc::Machine m;
  g_exitOrder.clear();
  // The units run in order, so the second one finds ExitA installed and saves it. After Halt(3),
  // ExitB runs first and puts ExitA back, which then runs: 2, 1.
  rt::ProgramInfo p{.name = "T",
                    .units = {[] {
                                g_savedA = rt::ExitProc;
                                rt::ExitProc = ExitA;
                              },
                              [] {
                                g_savedB = rt::ExitProc;
                                rt::ExitProc = ExitB;
                              }},
                    .body = [] { rt::Halt(3); }};
  EXPECT_EQ(rt::Execute(m, p, {}), 3);
  EXPECT_EQ(g_exitOrder, (std::vector<int>{2, 1}));
}

}  // namespace
