/*
 * Checks how the emulated VGA stores and returns bytes: which planes a write reaches, what a read
 * gives back, and how registers and DAC entries are addressed through the ports. Each test builds
 * its own machine, sets registers with port writes and compares plane bytes or register values
 * with those expected. The plane tests first put the machine in mode 13h, most of them with
 * chain-4 off; the register tests use the machine as it starts.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

// Mode X as the graphics library sets it up: chain-4 off after the BIOS mode 13h.
void Unchained(pc::Machine& m) {
  pc::Registers r;
  r.ax = 0x0013;
  m.interrupt(0x10, r);
  m.outw(0x3C4, 0x0604);  // memory mode: chain-4 off
}

TEST(VgaMemory, MapMaskSelectsPlanesAndReadMapSelectsWhatIsRead) {
  pc::Machine m;
  Unchained(m);
  m.outw(0x3C4, 0x0502);  // planes 0 and 2
  m.videoWrite(100, 0xAB);
  auto& planes = m.vga().planes();
  EXPECT_EQ(planes.planeByte(0, 100), 0xAB);
  EXPECT_EQ(planes.planeByte(1, 100), 0x00);
  EXPECT_EQ(planes.planeByte(2, 100), 0xAB);
  EXPECT_EQ(planes.planeByte(3, 100), 0x00);
  for (int plane = 0; plane < 4; ++plane) {
    m.outw(0x3CE, static_cast<std::uint16_t>(plane << 8 | 0x04));
    EXPECT_EQ(m.videoRead(100), plane % 2 == 0 ? 0xAB : 0x00) << "plane " << plane;
  }
}

// Every Map Mask value, through the data port alone and as an index/data word, with and
// without bits 4-7 (no planes): a store reaches exactly the planes of bits 0-3.
TEST(VgaMemory, EveryMapMaskValueSelectsThePlanesOfItsLowBits) {
  pc::Machine m;
  Unchained(m);
  auto& planes = m.vga().planes();
  // Each store goes to a fresh address, 96 in all, so the planes it should miss still hold zero.
  std::uint16_t address = 0;
  for (int mask = 0; mask < 16; ++mask) {
    for (int high : {0x00, 0xA0, 0xF0}) {
      for (bool word : {false, true}) {
        auto value = static_cast<std::uint8_t>(mask | high);
        if (word) {
          m.outw(0x3C4, static_cast<std::uint16_t>(value << 8 | 0x02));
        } else {
          m.out(0x3C4, 0x02);
          m.out(0x3C5, value);
        }
        m.videoWrite(address, 0x5A);
        for (int p = 0; p < 4; ++p)
          EXPECT_EQ(planes.planeByte(p, address), (mask >> p & 1) ? 0x5A : 0x00)
              << "Map Mask " << int{value} << (word ? " as a word" : "") << ", plane " << p;
        m.out(0x3C4, 0x02);
        EXPECT_EQ(m.in(0x3C5), value) << "the register keeps all eight bits";
        ++address;
      }
    }
  }
}

TEST(VgaMemory, LatchCopyWithBitMaskZeroMovesAllFourPlanesUnderTheMapMask) {
  pc::Machine m;
  Unchained(m);
  auto& planes = m.vga().planes();
  for (int p = 0; p < 4; ++p) planes.setPlaneByte(p, 10, static_cast<std::uint8_t>(0x10 + p));
  for (int p = 0; p < 4; ++p) planes.setPlaneByte(p, 20, 0xEE);
  m.outw(0x3CE, 0x0008);  // bit mask 00h: the latches
  m.outw(0x3C4, 0x0B02);  // planes 0, 1, 3
  // The read is made for its side effect: it loads the latches with address 10 of all four planes,
  // and the write at 20 then stores them. Another video read in between would replace them.
  m.videoRead(10);
  m.videoWrite(20, 0x55);  // the CPU byte does not matter
  EXPECT_EQ(planes.planeByte(0, 20), 0x10);
  EXPECT_EQ(planes.planeByte(1, 20), 0x11);
  EXPECT_EQ(planes.planeByte(2, 20), 0xEE) << "plane 2 masked off";
  EXPECT_EQ(planes.planeByte(3, 20), 0x13);
}

TEST(VgaMemory, BitMaskMixesCpuBitsWithLatchBits) {
  pc::Machine m;
  Unchained(m);
  auto& planes = m.vga().planes();
  for (int p = 0; p < 4; ++p) planes.setPlaneByte(p, 5, 0xF0);
  m.videoRead(5);
  m.outw(0x3CE, 0x3C08);  // bit mask 3Ch
  // Bits 2 to 5 come from the CPU and the others from the latches: 0Fh gives 0Ch, F0h gives C0h,
  // together CCh.
  m.videoWrite(5, 0x0F);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(planes.planeByte(p, 5), 0xCC) << "plane " << p;
}

TEST(VgaMemory, ChainFourAddressesPlaneOffsetModFourAtOffsetDivFour) {
  pc::Machine m;
  pc::Registers r;
  r.ax = 0x0013;
  m.interrupt(0x10, r);
  struct Case {
    std::uint16_t offset;
    int plane;
    std::uint32_t address;
  };
  for (Case c :
       {Case{0, 0, 0}, Case{1, 1, 0}, Case{6, 2, 1}, Case{319, 3, 79}, Case{63999, 3, 15999}}) {
    m.videoWrite(c.offset, 0x5A);
    EXPECT_EQ(m.vga().planes().planeByte(c.plane, c.address), 0x5A) << c.offset;
    // The cell holds plane p from bit 8p up, so equality also proves that the other three planes
    // are zero here. That needs the store of 0 at the end of each round, because offsets 0 and 1
    // share address 0.
    EXPECT_EQ(m.vga().planes().cell(c.address), 0x5Au << (8 * c.plane)) << c.offset;
    EXPECT_EQ(m.videoRead(c.offset), 0x5A);
    m.videoWrite(c.offset, 0);
  }
}

TEST(VgaRegisters, SixteenBitWritesToAnIndexPortSetIndexAndData) {
  pc::Machine m;
  struct Case {
    std::uint16_t port;
    std::uint8_t index;
    std::uint8_t value;
  };
  for (Case c : {Case{0x3C4, 0x02, 0x0A}, Case{0x3CE, 0x08, 0x3C}, Case{0x3D4, 0x13, 0x50}}) {
    m.outw(c.port, static_cast<std::uint16_t>(c.value << 8 | c.index));
    EXPECT_EQ(m.in(c.port), c.index);
    EXPECT_EQ(m.in(static_cast<std::uint16_t>(c.port + 1)), c.value);
  }
  EXPECT_EQ(m.vga().sequencer(0x02), 0x0A);
  EXPECT_EQ(m.vga().graphics(0x08), 0x3C);
  EXPECT_EQ(m.vga().crtc(0x13), 0x50);
}

TEST(VgaRegisters, AttributeFlipFlopAlternatesAndStatusReadResetsIt) {
  pc::Machine m;
  m.in(0x3DA);
  m.out(0x3C0, 0x33);  // address: panning, screen on
  m.out(0x3C0, 0x04);  // data
  EXPECT_EQ(m.vga().attribute(0x13), 0x04);
  // Leaves the flip-flop waiting for data. Without the status read that follows, 33h would be
  // taken as the value of register 10h and 06h as an address.
  m.out(0x3C0, 0x30);  // address again: mode control
  m.in(0x3DA);         // reset: the next write is an address after all
  m.out(0x3C0, 0x33);
  m.out(0x3C0, 0x06);
  EXPECT_EQ(m.vga().attribute(0x13), 0x06);
  EXPECT_EQ(m.vga().panningPixels(), 3);
  EXPECT_TRUE(m.vga().screenEnabled());
  m.in(0x3DA);
  m.out(0x3C0, 0x13);  // bit 5 clear: the screen goes blank
  EXPECT_FALSE(m.vga().screenEnabled());
}

TEST(VgaDac, WriteAndReadIndexesAdvanceAfterEveryThirdByteAndKeepSixBits) {
  pc::Machine m;
  m.out(0x3C8, 254);
  // 44h and FFh are cut to their low six bits, 4 and 63. Nine bytes fill entries 254, 255 and 0,
  // which leaves the index at 1.
  for (int v : {1, 2, 3, 0x40 | 4, 0xFF, 6, 7, 8, 9}) m.out(0x3C9, static_cast<std::uint8_t>(v));
  EXPECT_EQ(m.vga().dacEntry(254), (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(m.vga().dacEntry(255), (std::array<std::uint8_t, 3>{4, 63, 6}));
  EXPECT_EQ(m.vga().dacEntry(0), (std::array<std::uint8_t, 3>{7, 8, 9})) << "index wraps";
  EXPECT_EQ(m.in(0x3C8), 1);
  m.out(0x3C7, 255);
  std::vector<int> read;
  for (int i = 0; i < 6; ++i) read.push_back(m.in(0x3C9));
  EXPECT_EQ(read, (std::vector<int>{4, 63, 6, 7, 8, 9}));
}

}  // namespace
