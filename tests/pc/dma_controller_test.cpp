// DMA channel 1 as the DMA card's driver programs it.
#include "pc/core/dma_controller.h"

#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

// The usual programming sequence: mask, flip-flop, address, page, count, mode, unmask.
void Program(pc::Machine& m, std::uint32_t physical, std::uint16_t transfers, std::uint8_t mode) {
  // Masking comes first so that the channel cannot move a byte while half programmed, and the
  // write to 0Ch resets the flip-flop so that the next byte to 02h is taken as the low one.
  // Address and count each take two bytes, so the flip-flop is back at low before the count.
  m.out(0x0A, 0x05);
  m.out(0x0C, 0);
  m.out(0x02, static_cast<std::uint8_t>(physical));
  m.out(0x02, static_cast<std::uint8_t>(physical >> 8));
  m.out(0x83, static_cast<std::uint8_t>(physical >> 16));
  // The controller holds one less than the number of transfers: 8 is written as 7. Passing 0 would
  // write FFFFh, which stands for 65536.
  m.out(0x03, static_cast<std::uint8_t>(transfers - 1));
  m.out(0x03, static_cast<std::uint8_t>((transfers - 1) >> 8));
  m.out(0x0B, mode);
  m.out(0x0A, 0x01);
}

std::uint16_t ReadCount(pc::Machine& m) {
  m.out(0x0C, 0);
  // The low byte is read in a statement of its own because each read of 03h flips to the other
  // half.
  std::uint8_t lo = m.in(0x03);
  return static_cast<std::uint16_t>(lo | m.in(0x03) << 8);
}

std::vector<std::uint8_t> Take(pc::Machine& m, int n) {
  std::vector<std::uint8_t> got;
  for (int i = 0; i < n; ++i) {
    std::uint8_t b = 0;
    // A refused transfer ends the loop, so a result shorter than n shows where the channel
    // stopped.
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
  // Five bytes are left, 13 to 17; the count then reloads to 7, and two more transfers bring it to
  // 5.
  EXPECT_EQ(Take(m, 7), (std::vector<std::uint8_t>{13, 14, 15, 16, 17, 10, 11}))
      << "wraps to the start after the transfer at count 0";
  EXPECT_EQ(ReadCount(m), 5);
  EXPECT_EQ(m.in(0x08) & 0x02, 0x02) << "terminal count of channel 1 in the status";
  EXPECT_EQ(m.in(0x08) & 0x02, 0) << "cleared by reading";
}

TEST(DmaController, SingleCycleEndsAtTerminalCountAndMasksItself) {
  pc::Machine m;
  Program(m, 0x20000, 4, 0x49);
  EXPECT_EQ(Take(m, 10).size(), 4u);
  // The count passes 0 on the fourth transfer and stays at FFFFh, since mode 49h lacks the
  // auto-initialise bit of 59h.
  EXPECT_EQ(ReadCount(m), 0xFFFF);
  EXPECT_TRUE(m.dma().channel(1).masked);
}

TEST(DmaController, AddressWrapsWithoutCarryingIntoThePage) {
  pc::Machine m;
  *m.memory().at(0x2FFFF) = 0xAB;
  *m.memory().at(0x20000) = 0xCD;
  *m.memory().at(0x30000) = 0xEF;
  // Only the low 16 bits step, FFFFh to 0000h, while the page stays 2: the second byte comes from
  // 20000h, not 30000h.
  Program(m, 0x2FFFF, 2, 0x49);
  EXPECT_EQ(Take(m, 2), (std::vector<std::uint8_t>{0xAB, 0xCD}));
}

TEST(DmaController, DecrementsWhenAsked) {
  pc::Machine m;
  *m.memory().at(0x5001) = 1;
  *m.memory().at(0x5000) = 2;
  Program(m, 0x5001, 2, 0x69);
  EXPECT_EQ(Take(m, 2), (std::vector<std::uint8_t>{1, 2}));
}

TEST(DmaController, MaskedChannelMovesNothingAndMasterClearMasksAll) {
  pc::Machine m;
  Program(m, 0x1000, 16, 0x59);
  m.out(0x0A, 0x05);
  EXPECT_TRUE(Take(m, 1).empty());
  // Unmasking alone is enough to resume, as masking leaves the programmed address and count in
  // place.
  m.out(0x0A, 0x01);
  EXPECT_EQ(Take(m, 1).size(), 1u);
  m.out(0x0D, 0);
  EXPECT_EQ(m.in(0x0F) & 0x0F, 0x0F);
  EXPECT_TRUE(Take(m, 1).empty());
}

TEST(DmaController, WritesMemoryOnAnInputTransfer) {
  pc::Machine m;
  Program(m, 0x7000, 2, 0x45);  // into memory
  std::uint8_t b = 0x5A;
  EXPECT_TRUE(m.dma().transfer(1, b));
  EXPECT_EQ(m.memory().read8(0x7000), 0x5A);
}

}  // namespace
