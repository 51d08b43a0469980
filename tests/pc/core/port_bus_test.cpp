// The port bus's direct paths: the same accesses, in the same order, at the same interrupt
// points as the general dispatch, and gone with its claim.
#include "pc/core/port_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "pc/machine.h"

namespace {

TEST(PortBusDirect, TakesWritesUntilItsClaimIsReleased) {
  pc::UnimplementedAccesses unimplemented;
  pc::PortBus bus(unimplemented);
  std::vector<int> general, direct;
  pc::PortHandle claim =
      bus.claim(0x3C4, 2, {.write8 = [&](std::uint16_t, std::uint8_t v) { general.push_back(v); }});
  bus.setDirectWrite(
      0x3C5,
      [](void* seen, std::uint16_t, std::uint8_t v) {
        static_cast<std::vector<int>*>(seen)->push_back(v);
      },
      &direct);
  std::vector<pc::PortAccess> observed;
  bus.setObserver([&](const pc::PortAccess& a) { observed.push_back(a); });
  bus.write8(0x3C4, 2);
  bus.write8(0x3C5, 0x0F);
  bus.write16(0x3C4, 0x0302);  // a word: index through the handlers, data through the path
  EXPECT_EQ(general, (std::vector<int>{2, 2}));
  EXPECT_EQ(direct, (std::vector<int>{0x0F, 3}));
  ASSERT_EQ(observed.size(), 3u) << "observed like any other write";
  EXPECT_EQ(observed[1].port, 0x3C5);
  bus.setDirectRead(
      0x3C5, [](void*, std::uint16_t port) { return static_cast<std::uint8_t>(port & 0x7F); },
      nullptr);
  EXPECT_EQ(bus.read8(0x3C5), 0x45);
  bus.write8(0x3C5, 4);
  EXPECT_EQ(direct.back(), 4) << "a read path leaves the write path as it was";
  ASSERT_EQ(observed.size(), 5u) << "a read through the path is observed too";
  EXPECT_FALSE(observed[3].write);
  EXPECT_EQ(observed[3].value, 0x45);
  claim.release();
  bus.write8(0x3C5, 1);
  EXPECT_EQ(direct.size(), 3u) << "released with the claim";
  EXPECT_EQ(bus.read8(0x3C5), 0xFF) << "the read path too";
  EXPECT_THROW(bus.setDirectWrite(0x3C5, nullptr, nullptr), std::logic_error) << "unclaimed";
  pc::PortHandle far = bus.claim(0x60, 1, {});
  EXPECT_THROW(bus.setDirectWrite(0x60, nullptr, nullptr), std::logic_error) << "out of range";
  EXPECT_THROW(bus.setDirectRead(0x60, nullptr, nullptr), std::logic_error) << "out of range";
}

// Writes the same registers through the VGA's direct ports and through its general ones, with
// an interrupt due in the middle: the handler runs after the same write, at the same time.
TEST(PortBusDirect, InterruptPointsAreThoseOfAnyPortWrite) {
  struct Run {
    std::size_t writesBeforeHandler = 0;
    pc::Nanos handlerTime = 0;
  };
  auto run = [](std::uint16_t indexPort) {
    pc::Machine m;
    Run r;
    std::size_t writes = 0;
    m.ports().setObserver([&](const pc::PortAccess& a) { writes += a.write; });
    m.out(0x21, 0xF7);  // only line 3
    m.setVector(0x0B, [&](pc::Registers&) {
      r.writesBeforeHandler = writes;
      r.handlerTime = m.now();
      m.out(0x20, 0x20);
    });
    writes = 0;
    pc::Nanos start = m.now();
    pc::Registration request =
        m.schedule(start + 7 * pc::kPortAccessCost + 1, [&m](pc::Nanos) { m.pic().request(3); });
    for (int i = 0; i < 20; ++i) {
      m.out(indexPort, 2);
      m.out(static_cast<std::uint16_t>(indexPort + 1), static_cast<std::uint8_t>(i & 15));
    }
    r.handlerTime -= start;
    return r;
  };
  Run direct = run(0x3C4);   // sequencer: the direct path
  Run general = run(0x3D4);  // CRT controller: the general dispatch
  EXPECT_EQ(direct.writesBeforeHandler, general.writesBeforeHandler);
  EXPECT_EQ(direct.handlerTime, general.handlerTime);
  EXPECT_EQ(direct.writesBeforeHandler, 8u);
}

// What the sequencer and graphics controller hold after writes through the direct path.
TEST(PortBusDirect, VgaRegistersTakeTheirValues) {
  pc::Machine m;
  m.out(0x3C4, 2);
  m.out(0x3C5, 0x05);
  m.out(0x3CE, 8);
  m.out(0x3CF, 0x3C);
  m.outw(0x3C4, 0x0A02);
  m.out(0x3C4, 2);
  EXPECT_EQ(m.in(0x3C5), 0x0A);
  m.out(0x3CE, 8);
  EXPECT_EQ(m.in(0x3CF), 0x3C);
}

// The same byte and word writes to the sequencer and graphics controller, interleaved with
// stores, through the direct path and with it taken away (the general dispatch): the bus sees
// the same accesses at the same times, and the VGA ends with the same registers and planes.
TEST(PortBusDirect, VgaSeesTheSameWritesAsThroughTheGeneralDispatch) {
  struct Write {
    bool word;
    std::uint16_t port;
    std::uint16_t value;
  };
  const std::vector<Write> writes = {
      {false, 0x3C4, 2},     {false, 0x3C5, 0x03},  {true, 0x3CE, 0x0F08},  // Map Mask, Bit Mask
      {true, 0x3C4, 0x0C02}, {false, 0x3CE, 5},     {false, 0x3CF, 0x00},   // write mode 0
      {true, 0x3CE, 0x0501}, {true, 0x3CE, 0x0A00},                         // set/reset
      {false, 0x3C5, 0x05},  {true, 0x3CE, 0xF008}, {true, 0x3CE, 0x0003},  // rotate 0, AND
      {false, 0x3CE, 0x03},  {false, 0x3CF, 0x08},  {true, 0x3C4, 0x0F02},
  };
  struct Outcome {
    std::vector<std::tuple<bool, bool, std::uint16_t, std::uint16_t, pc::Nanos>> trace;
    std::vector<std::uint8_t> registers, planes;
  };
  auto run = [&](bool direct) {
    pc::Machine m;
    m.out(0x3C4, 4);
    m.out(0x3C5, 0x06);  // planar, no chain-4
    if (!direct)
      for (int port : {0x3C4, 0x3C5, 0x3CE, 0x3CF})
        m.ports().setDirectWrite(static_cast<std::uint16_t>(port), nullptr, nullptr);
    Outcome o;
    m.ports().setObserver([&](const pc::PortAccess& a) {
      o.trace.emplace_back(a.write, a.word, a.port, a.value, m.now());
    });
    std::uint16_t offset = 0;
    for (const Write& w : writes) {
      if (w.word) {
        m.outw(w.port, w.value);
      } else {
        m.out(w.port, static_cast<std::uint8_t>(w.value));
      }
      m.videoRead(offset);  // loads the latches for the logical operations
      m.videoWrite(offset, static_cast<std::uint8_t>(0x5A + offset));
      ++offset;
    }
    m.ports().setObserver({});
    for (std::uint8_t i = 0; i < 5; ++i) {
      m.out(0x3C4, i);
      o.registers.push_back(m.in(0x3C5));
    }
    for (std::uint8_t i = 0; i < 9; ++i) {
      m.out(0x3CE, i);
      o.registers.push_back(m.in(0x3CF));
    }
    m.outw(0x3CE, 0x0005);  // read mode 0
    for (std::uint16_t plane = 0; plane < 4; ++plane) {
      m.outw(0x3CE, static_cast<std::uint16_t>(0x0004 | plane << 8));
      for (std::uint16_t at = 0; at < offset; ++at) o.planes.push_back(m.videoRead(at));
    }
    return o;
  };
  Outcome direct = run(true), general = run(false);
  EXPECT_EQ(direct.trace, general.trace);
  EXPECT_EQ(direct.registers, general.registers);
  EXPECT_EQ(direct.planes, general.planes);
  // The Map Mask took effect: the first stores reached planes 0 and 1, not plane 2.
  ASSERT_EQ(direct.planes.size(), 4 * writes.size());
  EXPECT_EQ(direct.planes[0], 0x5A);
  EXPECT_EQ(direct.planes[writes.size()], 0x5A);
  EXPECT_EQ(direct.planes[2 * writes.size()], 0x00);
}

// A program waiting for the retrace polls the status port through its direct path: the same
// values at the same times as through the general dispatch (skipped ahead alike), and each read
// resets the attribute controller's flip-flop.
TEST(PortBusDirect, StatusPollsAreThoseOfTheGeneralDispatch) {
  auto run = [](bool direct) {
    pc::Machine m;
    if (!direct) m.ports().setDirectRead(0x3DA, nullptr, nullptr);
    std::vector<std::pair<std::uint8_t, pc::Nanos>> polls;
    for (int i = 0; i < 3000; ++i) polls.emplace_back(m.in(0x3DA), m.now());
    m.out(0x3C0, 0x30);  // index 10h, the picture on
    (void)m.in(0x3DA);
    m.out(0x3C0, 0x31);  // an index again, not 10h's value
    polls.emplace_back(m.in(0x3C0), m.now());
    return polls;
  };
  const auto direct = run(true), general = run(false);
  EXPECT_EQ(direct, general);
  EXPECT_EQ(direct.back().first, 0x31);
  auto retrace = [](const auto& poll) { return (poll.first & 0x08) != 0; };
  EXPECT_TRUE(std::any_of(direct.begin(), direct.end() - 1, retrace));
  EXPECT_FALSE(std::all_of(direct.begin(), direct.end() - 1, retrace));
}

}  // namespace
