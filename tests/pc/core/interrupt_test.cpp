// Interrupt delivery: masking, priorities, end of interrupt, the interrupt flag and nesting.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"

namespace {

struct Recorder {
  std::vector<int> lines;
};

// Installs counting handlers on lines 0-7 that end their interrupt unless told not to.
void InstallRecorders(pc::Machine& m, Recorder& rec, bool sendEoi) {
  for (int line = 0; line < 8; ++line) {
    m.setVector(static_cast<std::uint8_t>(8 + line), [&m, &rec, line, sendEoi](pc::Registers&) {
      rec.lines.push_back(line);
      EXPECT_FALSE(m.interruptFlag()) << "handlers run with the flag clear";
      if (sendEoi) m.out(0x20, 0x20);
    });
  }
}

TEST(Interrupts, MaskedLineWaitsUntilUnmasked) {
  pc::Machine m;
  Recorder rec;
  InstallRecorders(m, rec, true);
  m.out(0x21, 0xFF);
  m.pic().request(3);
  m.advance(pc::kPortAccessCost);
  EXPECT_TRUE(rec.lines.empty());
  m.out(0x21, 0xF7);  // unmask line 3
  EXPECT_EQ(rec.lines, (std::vector<int>{3}));
  EXPECT_TRUE(m.interruptFlag()) << "the flag comes back on return";
}

// A write to the controller that lets a pending line through (unmasking it, or ending the
// interrupt that held it back) delivers it at once: the handler runs right after that write,
// before the write's cost is charged, as after any port write.
TEST(Interrupts, AWriteThatReleasesAPendingLineDeliversItRightThere) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> masks;
    std::vector<int> raised;
    std::uint16_t port;  // the write that lets `line` through
    std::uint8_t value;
    int line;
  };
  const Case cases[] = {
      {"unmasking a master line", {{0x21, 0xFF}}, {3}, 0x21, 0xF7, 3},
      {"unmasking a slave line", {{0x21, 0x00}, {0xA1, 0xFF}}, {12}, 0xA1, 0xEF, 12},
      {"end of the interrupt in service", {{0x21, 0x00}}, {2, 6}, 0x20, 0x20, 6},
      {"specific end of interrupt", {{0x21, 0x00}}, {2, 6}, 0x20, 0x62, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine m;
    std::vector<std::pair<int, pc::Nanos>> taken;
    for (int line : {2, 3, 6, 12}) {
      // Line 2's handler keeps it in service; the others end their interrupts.
      m.setVector(pc::Pic::VectorOf(line), [&m, &taken, line](pc::Registers&) {
        taken.emplace_back(line, m.now());
        if (line >= 8) m.out(0xA0, 0x20);
        if (line != 2) m.out(0x20, 0x20);
      });
    }
    for (auto [port, value] : c.masks) m.out(port, value);
    m.cli();
    for (int line : c.raised) m.pic().request(line);
    m.sti();
    m.advance(pc::kPortAccessCost);
    taken.clear();
    const pc::Nanos t0 = m.now();
    m.out(c.port, c.value);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, c.line);
    EXPECT_EQ(taken[0].second, t0) << "taken before the write's cost";
    const pc::Nanos handlerWrites = c.line >= 8 ? 2 : 1;
    EXPECT_EQ(m.now() - t0, (1 + handlerWrites) * pc::kPortAccessCost);
  }
}

TEST(Interrupts, CliHoldsBackAndStiDeliversAtOnce) {
  pc::Machine m;
  Recorder rec;
  InstallRecorders(m, rec, true);
  m.out(0x21, 0x00);
  m.cli();
  m.pic().request(5);
  m.pic().request(5);  // one pending request per line
  m.advance(pc::kPortAccessCost);
  EXPECT_TRUE(rec.lines.empty());
  m.sti();
  EXPECT_EQ(rec.lines, (std::vector<int>{5}));
}

TEST(Interrupts, PriorityAndEndOfInterrupt) {
  pc::Machine m;
  Recorder rec;
  InstallRecorders(m, rec, false);  // handlers forget their end of interrupt
  m.out(0x21, 0x00);
  m.cli();
  m.pic().request(6);
  m.pic().request(2);
  m.sti();
  // Line 2 first; it stays in service and blocks line 6 until its end of interrupt.
  EXPECT_EQ(rec.lines, (std::vector<int>{2}));
  EXPECT_EQ(m.pic().inService(), 0x04);
  m.out(0x20, 0x20);
  EXPECT_EQ(rec.lines, (std::vector<int>{2, 6}));
  m.out(0x20, 0x20);
  EXPECT_EQ(m.pic().inService(), 0x00);
}

TEST(Interrupts, HigherPriorityNestsWhenHandlerEnablesInterrupts) {
  pc::Machine m;
  std::vector<std::string> trace;
  m.out(0x21, 0x00);
  m.setVector(8 + 4, [&](pc::Registers&) {
    trace.push_back("enter 4");
    m.sti();
    m.pic().request(1);
    m.advance(pc::kPortAccessCost);  // an interrupt point inside the handler
    trace.push_back("leave 4");
    m.out(0x20, 0x20);
  });
  m.setVector(8 + 1, [&](pc::Registers&) {
    trace.push_back("line 1");
    m.out(0x20, 0x20);
  });
  m.pic().request(4);
  m.advance(pc::kPortAccessCost);
  EXPECT_EQ(trace, (std::vector<std::string>{"enter 4", "line 1", "leave 4"}));
}

TEST(Interrupts, SoftwareInterruptChainsToSavedHandler) {
  pc::Machine m;
  std::vector<int> calls;
  m.setVector(0x60, [&](pc::Registers& r) { calls.push_back(r.ax); });
  pc::InterruptHandler old = m.vector(0x60);
  m.setVector(0x60, [&, old](pc::Registers& r) {
    calls.push_back(-1);
    EXPECT_FALSE(m.interruptFlag());
    old(r);
  });
  pc::Registers r;
  r.ax = 7;
  m.interrupt(0x60, r);
  EXPECT_EQ(calls, (std::vector<int>{-1, 7}));
  EXPECT_TRUE(m.interruptFlag());
}

TEST(Ports, UnclaimedReadFFAndWordAccessReachesIndexPortAsOne) {
  pc::Machine m;
  EXPECT_EQ(m.in(0x3F0), 0xFF);
  std::vector<std::pair<int, int>> words, bytes;
  auto handle = m.ports().claim(
      0x3B4, 2,
      pc::PortHandlers{
          .write8 = [&](std::uint16_t p, std::uint8_t v) { bytes.emplace_back(p, v); },
          .write16 = [&](std::uint16_t p, std::uint16_t v) { words.emplace_back(p, v); }});
  m.outw(0x3B4, 0x0F02);
  EXPECT_EQ(words, (std::vector<std::pair<int, int>>{{0x3B4, 0x0F02}}));
  EXPECT_TRUE(bytes.empty());
  handle.release();
  EXPECT_FALSE(m.ports().claimed(0x3B4));
  EXPECT_EQ(m.in(0x3B5), 0xFF);
}

TEST(Interrupts, SlaveLinesComeThroughTheCascadeLine) {
  pc::Machine m;
  std::vector<int> order;
  m.out(0x21, 0x00);
  m.out(0xA1, 0x00);
  m.setVector(0x0B, [&](pc::Registers&) {
    order.push_back(3);
    m.out(0x20, 0x20);
  });
  m.setVector(0x74, [&](pc::Registers&) {
    order.push_back(12);
    EXPECT_EQ(m.pic().inService(), 0x04);
    EXPECT_EQ(m.pic().slaveInService(), 0x10);
    m.out(0xA0, 0x20);
    m.out(0x20, 0x20);
  });
  m.cli();
  m.pic().request(3);
  m.pic().request(12);
  m.sti();
  EXPECT_EQ(order, (std::vector<int>{12, 3})) << "line 12 ranks with the cascade line 2";
  m.out(0xA1, 0x10);  // masked on the slave
  m.pic().request(12);
  m.advance(pc::kPortAccessCost);
  EXPECT_EQ(order.size(), 2u);
  m.out(0xA1, 0x00);
  EXPECT_EQ(order.size(), 3u);
}

TEST(Clock, PortAccessesAndPollsCostTime) {
  pc::Machine m;
  pc::Nanos t0 = m.now();
  m.out(0x80, 0);
  EXPECT_EQ(m.now() - t0, pc::kPortAccessCost);
  m.videoWrite(0, 1);
  EXPECT_EQ(m.now() - t0, pc::kPortAccessCost + pc::kVideoAccessCost);
}

TEST(Clock, RepeatedIdlePollJumpsToWhenTheValueChanges) {
  pc::Machine m;
  const pc::Nanos change = 5 * pc::kNanosPerMilli + 123;
  m.out(0x21, 0xFF);  // keep the timer quiet: only the status port matters here
  auto handle =
      m.ports().claim(0x300, 1, pc::PortHandlers{.read8 = [&](std::uint16_t) -> std::uint8_t {
                        if (m.now() >= change) return 1;
                        m.ports().setStableUntil(change);
                        return 0;
                      }});
  int polls = 0;
  while (m.in(0x300) == 0) ++polls;
  EXPECT_LT(polls, 5) << "idle polls skip ahead";
  EXPECT_GE(m.now(), change);
  // The first look at or after the change (less than one poll late), then that look's cost.
  EXPECT_LT(m.now(), change + 2 * pc::kPortAccessCost);
}

// A program polling one by one looks at t0, t0 + 1 µs, t0 + 2 µs, ...; skipping ahead must keep
// that grid, whatever events it cannot see (scanned lines, say) happen in between.
TEST(Clock, SkippedPollsSeeTheChangeWhereOneByOneWould) {
  struct Case {
    pc::Nanos change;  // from the first poll
    pc::Nanos unseen;  // an event that changes nothing the program sees; 0: none
  };
  const pc::Nanos us = pc::kPortAccessCost;
  const Case cases[] = {
      {5 * us, 0},
      {5 * us + 1, 0},
      {5 * us + 1, 2 * us + 500},
      {5 * us - 1, 3 * us + 1},
      {40 * us + 7, 17 * us + 3},
      {40 * us + 7, 39 * us + 999},
  };
  for (const Case& c : cases) {
    pc::Machine m;
    m.out(0x21, 0xFF);  // keep the timer quiet: only the polled port matters here
    const pc::Nanos t0 = m.now();
    auto handle =
        m.ports().claim(0x300, 1, pc::PortHandlers{.read8 = [&](std::uint16_t) -> std::uint8_t {
                          if (m.now() >= t0 + c.change) return 1;
                          m.ports().setStableUntil(t0 + c.change);
                          return 0;
                        }});
    pc::Registration event;
    if (c.unseen) event = m.schedule(t0 + c.unseen, [](pc::Nanos) {});
    while (m.in(0x300) == 0) {
    }
    // The first look at or after the change, then the cost of that look.
    const pc::Nanos seen = (c.change + us - 1) / us * us;
    EXPECT_EQ(m.now() - t0, seen + us)
        << "change at " << c.change << ", unseen event at " << c.unseen;
  }
}

}  // namespace
