// DMA channel 1 as the DMA card's driver programs it.
#include "pc/core/dma_controller.h"

#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

// The usual programming sequence: mask, flip-flop, address, page, count, mode, unmask.
void Program(pc::Machine& m, std::uint32_t physical, std::uint16_t transfers, std::uint8_t mode) {
  // Bit 2 sets the mask and the low two bits choose channel 1, so nothing moves while the
  // registers are half written. The last write, 0x01, clears it again.
  m.out(0x0A, 0x05);
  // Resets the flip-flop, so that the next byte written to an address or count port is taken as
  // the low one.
  m.out(0x0C, 0);
  m.out(0x02, static_cast<std::uint8_t>(physical));
  m.out(0x02, static_cast<std::uint8_t>(physical >> 8));
  m.out(0x83, static_cast<std::uint8_t>(physical >> 16));
  // The controller counts one less than the number of transfers: 8 transfers are programmed as 7.
  m.out(0x03, static_cast<std::uint8_t>(transfers - 1));
  m.out(0x03, static_cast<std::uint8_t>((transfers - 1) >> 8));
  m.out(0x0B, mode);
  m.out(0x0A, 0x01);
}

std::uint16_t ReadCount(pc::Machine& m) {
  m.out(0x0C, 0);
  // The low byte is read in a statement of its own, because the order in which the two sides of |
  // are evaluated is not fixed and each read moves the flip-flop on.
  std::uint8_t lo = m.in(0x03);
  return static_cast<std::uint16_t>(lo | m.in(0x03) << 8);
}

// Takes up to n single transfers from channel 1 and stops at the first one refused, so a short
// result shows that the channel is masked or done.
std::vector<std::uint8_t> Take(pc::Machine& m, int n) {
  std::vector<std::uint8_t> got;
  for (int i = 0; i < n; ++i) {
    std::uint8_t b = 0;
    if (!m.dma().transfer(1, b)) break;
    got.push_back(b);
  }
  return got;
}

TEST(DmaController, ReadsMemoryCountsDownAndReloadsWhenAutoInitialised) {
  pc::Machine m;
  for (int i = 0; i < 8; ++i) *m.memory().at(0x12340 + i) = static_cast<std::uint8_t>(10 + i);
  Program(m, 0x12340, 8, 0x59);  // single, increment, auto-initialise, out of memory, channel 1
  EXPECT_EQ(ReadCount(m), 7);
  EXPECT_EQ(Take(m, 3), (std::vector<std::uint8_t>{10, 11, 12}));
  EXPECT_EQ(ReadCount(m), 4);
  EXPECT_EQ(Take(m, 7), (std::vector<std::uint8_t>{13, 14, 15, 16, 17, 10, 11}))
      << "wraps to the start after the transfer at count 0";
  // Five of the seven transfers finish the block and reload the count to 7; the other two bring it
  // to 5.
  EXPECT_EQ(ReadCount(m), 5);
  EXPECT_EQ(m.in(0x08) & 0x02, 0x02) << "terminal count of channel 1 in the status";
  EXPECT_EQ(m.in(0x08) & 0x02, 0) << "cleared by reading";
}

TEST(DmaController, SingleCycleEndsAtTerminalCountAndMasksItself) {
  pc::Machine m;
  Program(m, 0x20000, 4, 0x49);
  EXPECT_EQ(Take(m, 10).size(), 4u);
  // The last transfer counts down past 0, and without auto-initialise nothing reloads the count.
  EXPECT_EQ(ReadCount(m), 0xFFFF);
  EXPECT_TRUE(m.dma().channel(1).masked);
}

TEST(DmaController, AddressWrapsWithoutCarryingIntoThePage) {
  pc::Machine m;
  *m.memory().at(0x2FFFF) = 0xAB;
  *m.memory().at(0x20000) = 0xCD;
  *m.memory().at(0x30000) = 0xEF;
  // Only the 16-bit address steps on, from 0xFFFF to 0, while the page stays 2. The second byte
  // thus comes from 0x20000, not 0x30000.
  Program(m, 0x2FFFF, 2, 0x49);
  EXPECT_EQ(Take(m, 2), (std::vector<std::uint8_t>{0xAB, 0xCD}));
}

TEST(DmaController, DecrementsWhenAsked) {
  pc::Machine m;
  *m.memory().at(0x5001) = 1;
  *m.memory().at(0x5000) = 2;
  // 0x69 is the single-cycle mode 0x49 with bit 5 set, which makes the address count down.
  Program(m, 0x5001, 2, 0x69);
  EXPECT_EQ(Take(m, 2), (std::vector<std::uint8_t>{1, 2}));
}

TEST(DmaController, MaskedChannelMovesNothingAndMasterClearMasksAll) {
  pc::Machine m;
  Program(m, 0x1000, 16, 0x59);
  m.out(0x0A, 0x05);
  EXPECT_TRUE(Take(m, 1).empty());
  m.out(0x0A, 0x01);
  EXPECT_EQ(Take(m, 1).size(), 1u);
  m.out(0x0D, 0);
  // Reads the mask bits of the four channels back; all are set after the master clear.
  EXPECT_EQ(m.in(0x0F) & 0x0F, 0x0F);
  EXPECT_TRUE(Take(m, 1).empty());
}

TEST(DmaController, WritesMemoryOnAnInputTransfer) {
  pc::Machine m;
  Program(m, 0x7000, 2, 0x45);  // into memory
  std::uint8_t b = 0x5A;
  // On this kind of transfer the byte passed in is the source, and memory receives it.
  EXPECT_TRUE(m.dma().transfer(1, b));
  EXPECT_EQ(m.memory().read8(0x7000), 0x5A);
}

// Transfers taken in pieces of several bytes give what single transfers give: the same bytes,
// and the channel left in the same state, across terminal counts, reloads and address wraps.
TEST(DmaController, PiecesOfTransfersMatchSingleTransfers) {
  struct Case {
    const char* what;
    std::uint32_t physical;
    std::uint16_t transfers;
    std::uint8_t mode;
  };
  const Case cases[] = {
      {"auto-initialise", 0x12340, 100, 0x59},
      {"single cycle", 0x20010, 37, 0x49},
      {"address wrap", 0x2FFF0, 40, 0x59},
      {"decrement across the wrap", 0x40005, 30, 0x79},
      {"into memory moves nothing out", 0x7000, 20, 0x55},
  };
  // The address wrap case moves 16 bytes up to 0x2FFFF and goes on at 0x20000; the decrementing
  // one moves 6 bytes down to 0x40000 and goes on at 0x4FFFF.
  for (const Case& c : cases) {
    pc::Machine single, pieces;
    for (pc::Machine* m : {&single, &pieces}) {
      for (std::uint32_t i = 0; i < 0x100000; i += 7)
        *m->memory().at(i) = static_cast<std::uint8_t>(i * 13 >> 3);
      Program(*m, c.physical, c.transfers, c.mode);
    }
    std::vector<std::uint8_t> one = Take(single, 300), many;
    // The sizes add up to the 300 single transfers, and the larger pieces run across block ends.
    // For the 37 transfers of the single cycle the pieces give 1 + 5 + 31 and then nothing.
    for (std::size_t size : {1, 5, 64, 230}) {
      std::vector<std::uint8_t> piece(size, 0);
      std::size_t moved = pieces.dma().transfer(1, piece);
      many.insert(many.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(moved));
    }
    EXPECT_EQ(one, many) << c.what;
    EXPECT_EQ(single.dma().physicalAddress(1), pieces.dma().physicalAddress(1)) << c.what;
    EXPECT_EQ(single.dma().channel(1).count, pieces.dma().channel(1).count) << c.what;
    EXPECT_EQ(single.dma().channel(1).masked, pieces.dma().channel(1).masked) << c.what;
    // Reading the status clears its terminal count bits, so it is read just once on each machine.
    EXPECT_EQ(single.in(0x08), pieces.in(0x08)) << c.what;
  }
}

}  // namespace
