#include "host/run/machine_counts.h"

#include <gtest/gtest.h>

#include <array>

#include "pc/core/dma_controller.h"

namespace {

TEST(MachineCounts, CountsModeSetsDacEntriesAndDmaTransfersPerKind) {
  pc::Machine m;
  // A power-on machine has done nothing the program asked for.
  EXPECT_EQ(host::MachineCounts(m).substr(0, 57),
            "mode sets none; DAC entries written 0; DMA transfers none");
  pc::Registers regs;
  regs.ax = 0x0013;
  m.interrupt(0x10, regs);
  m.interrupt(0x10, regs);
  regs.ax = 0x0003;
  m.interrupt(0x10, regs);
  m.out(0x3C8, 0);
  for (int i = 0; i < 3 * 4 + 2; ++i) m.out(0x3C9, 0x3F);  // four whole entries and a part
  m.out(0x0B, 0x59);  // channel 1: auto-initialise, out of memory
  m.out(0x0C, 0);
  m.out(0x03, 0x0F);  // 16 bytes a block
  m.out(0x03, 0x00);
  m.out(0x0A, 0x01);
  std::array<std::uint8_t, 40> data{};
  ASSERT_EQ(m.dma().transfer(1, data), data.size());
  std::string counts = host::MachineCounts(m);
  EXPECT_NE(counts.find("mode sets 03h 1, 13h 2; DAC entries written 4; DMA transfers channel 1 "
                        "40 bytes, 2 blocks; timer interrupts "),
            std::string::npos)
      << counts;
}

}  // namespace
