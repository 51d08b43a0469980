/*
 * Drives the keyboard service of an emulated machine through int 16h, with keys pushed straight
 * into the buffer or by callbacks scheduled in machine time. AH=01h peeks and sets the zero flag
 * when the buffer is empty; AH=00h takes a key and lets machine time run until there is one.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

TEST(BiosKeyboard, BufferHoldsFifteenKeysInOrder) {
  pc::Machine m;
  for (int i = 0; i < 16; ++i) {
    bool taken =
        m.keyboard().push({static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>('a' + i)});
    EXPECT_EQ(taken, i < 15);
  }
  pc::Registers r;
  r.setAh(0x01);
  m.interrupt(0x16, r);
  EXPECT_FALSE(r.zero);
  // The scan code 0x01 is in AH and 'a' (0x61) in AL.
  EXPECT_EQ(r.ax, 0x0161) << "peek does not take the key";
  for (int i = 0; i < 15; ++i) {
    r.setAh(0x00);
    m.interrupt(0x16, r);
    EXPECT_EQ(r.al(), 'a' + i);
    EXPECT_EQ(r.ah(), i + 1);
  }
  r.setAh(0x01);
  m.interrupt(0x16, r);
  EXPECT_TRUE(r.zero);
}

TEST(BiosKeyboard, WaitingForAKeyLetsTimeAndTicksRun) {
  pc::Machine m;
  pc::Registration key = m.schedule(3 * pc::kNanosPerSecond, [&](pc::Nanos) {
    m.keyboard().push({0x01, 0x1B});
  });
  pc::Registers r;
  r.setAh(0x00);
  m.interrupt(0x16, r);
  EXPECT_EQ(r.ax, 0x011B);
  EXPECT_GE(m.now(), 3 * pc::kNanosPerSecond);
  // 3 × 18.2065 = 54.6, and only whole ticks count.
  EXPECT_EQ(m.biosTimer().ticks(), 54u);  // 3 s at 18.2065 a second
}

TEST(BiosKeyboard, PollingLoopSeesKeyAtItsTime) {
  pc::Machine m;
  const pc::Nanos at = 1500 * pc::kNanosPerMilli;
  pc::Registration key = m.schedule(at, [&](pc::Nanos) { m.keyboard().push({0x39, 0x20}); });
  pc::Registers r;
  long polls = 0;
  do {
    r.setAh(0x01);
    m.interrupt(0x16, r);
    ++polls;
  } while (r.zero);
  EXPECT_GE(m.now(), at);
  EXPECT_LT(m.now(), at + 10 * pc::kNanosPerMicro);
  EXPECT_LT(polls, 1000) << "idle polls jump ahead instead of spinning";
}

}  // namespace
