// The port bus's direct write path: the same writes, in the same order, at the same interrupt
// points as the general dispatch, and gone with its claim.
#include "pc/core/port_bus.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "pc/machine.h"

namespace {

TEST(PortBusDirect, TakesWritesUntilItsClaimIsReleased) {
  pc::PortBus bus;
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
  claim.release();
  bus.write8(0x3C5, 1);
  EXPECT_EQ(direct.size(), 2u) << "released with the claim";
  EXPECT_THROW(bus.setDirectWrite(0x3C5, nullptr, nullptr), std::logic_error) << "unclaimed";
  pc::PortHandle far = bus.claim(0x60, 1, {});
  EXPECT_THROW(bus.setDirectWrite(0x60, nullptr, nullptr), std::logic_error) << "out of range";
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

}  // namespace
