/*
 * Calls the video BIOS through interrupt 10h, and DOS output through interrupt 21h, then checks
 * what they leave in the VGA registers, the planes, the DAC, the BIOS data area and text memory.
 * Inputs travel in a register block that the call may also change, so results are read from the
 * same block. Several tests spoil the state first, so that a call that does nothing cannot pass.
 */
#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "pc/video/rom_fonts.h"

namespace {

using Rgb = std::array<std::uint8_t, 3>;

void SetMode(pc::Machine& m, std::uint8_t mode) {
  pc::Registers r;
  r.ax = mode;
  m.interrupt(0x10, r);
}

TEST(VideoBios, Mode13hClearsMemoryAndLoadsRegistersAndPalette) {
  pc::Machine m;
  auto& vga = m.vga();
  // 64000 bytes over four planes are 16000 addresses, so 15999 is the last one cleared and 16000
  // the first that must survive.
  for (std::uint32_t a : {0u, 15999u, 16000u}) {
    for (int p = 0; p < 4; ++p) vga.planes().setPlaneByte(p, a, 0x77);
  }
  // Row offset, start address, panning and DAC entry 1 all get values that differ from those mode
  // 13h loads, so the checks below prove they were reset.
  m.outw(0x3D4, 0x5013);
  m.outw(0x3D4, 0x120C);
  m.in(0x3DA);
  m.out(0x3C0, 0x33);
  m.out(0x3C0, 0x06);
  m.out(0x3C8, 1);
  for (int i = 0; i < 3; ++i) m.out(0x3C9, 9);

  pc::Nanos before = m.now();
  SetMode(m, 0x13);
  EXPECT_GE(m.now() - before, pc::kModeSetCost);
  EXPECT_EQ(m.memory().read8(pc::bda::kVideoMode), 0x13);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(vga.planes().planeByte(p, 0), 0);
    EXPECT_EQ(vga.planes().planeByte(p, 15999), 0) << "64000 bytes through chain-4";
    EXPECT_EQ(vga.planes().planeByte(p, 16000), 0x77) << "beyond them untouched";
  }
  EXPECT_EQ(vga.crtc(0x13), 0x28);
  EXPECT_EQ(vga.startAddressRegister(), 0);
  EXPECT_EQ(vga.displayedStartAddress(), 0) << "a retrace passed during the mode set";
  EXPECT_EQ(vga.panningPixels(), 0);
  EXPECT_TRUE(vga.screenEnabled());
  EXPECT_FALSE(vga.textMode());
  EXPECT_EQ(vga.sequencer(0x04) & 0x08, 0x08) << "chain-4 on";
  EXPECT_EQ(vga.sequencer(0x02), 0x0F);
  EXPECT_EQ(vga.graphics(0x08), 0xFF);

  struct Entry {
    int index;
    Rgb rgb;
  };
  // Values are 6-bit DAC levels. Greys run from 16 to 31; colour groups of 72 entries start at 32,
  // 104 and 176 with peaks of 63, 28 and 16; from 248 on the entries are black.
  const Entry entries[] = {
      {1, {0, 0, 42}},     {6, {42, 21, 0}},   {15, {63, 63, 63}}, {16, {0, 0, 0}},
      {17, {5, 5, 5}},     {23, {24, 24, 24}}, {31, {63, 63, 63}}, {32, {0, 0, 63}},
      {33, {16, 0, 63}},   {40, {63, 0, 0}},   {48, {0, 63, 0}},   {55, {0, 16, 63}},
      {56, {31, 31, 63}},  {104, {0, 0, 28}},  {113, {28, 7, 0}},  {176, {0, 0, 16}},
      {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  for (const Entry& e : entries)
    EXPECT_EQ(vga.dacEntry(static_cast<std::uint8_t>(e.index)), e.rgb) << "entry " << e.index;
}

TEST(VideoBios, Mode3ClearsTheTextScreenAndLoadsTheTextPalette) {
  pc::Machine m;
  SetMode(m, 0x13);
  // Offset 3998 is the character byte of cell 1999, the last on the screen, so a clear that stops
  // short is noticed.
  m.memory().write8(pc::Linear(0xB800, 3998), 'x');
  SetMode(m, 0x03);
  EXPECT_TRUE(m.vga().textMode());
  EXPECT_EQ(m.memory().read8(pc::bda::kVideoMode), 3);
  EXPECT_EQ(m.memory().read16(pc::bda::kScreenColumns), 80);
  for (int cell : {0, 1000, 1999}) {
    EXPECT_EQ(m.memory().read16(pc::Linear(0xB800, static_cast<std::uint16_t>(cell * 2))), 0x0720);
  }
  EXPECT_EQ(m.vga().dacEntry(0x14), (Rgb{42, 21, 0}));
  EXPECT_EQ(m.vga().dacEntry(0x38), (Rgb{21, 21, 21}));
  EXPECT_EQ(m.vga().dacEntry(0x3F), (Rgb{63, 63, 63}));
  // Index bits 0 to 2 add 42 to blue, green and red, bits 3 to 5 add 21. 0Bh sets bits 0, 1 and 3:
  // blue 42 + 21 = 63, green 42, red 0.
  EXPECT_EQ(m.vga().dacEntry(0x0B), (Rgb{0, 42, 63}));
  EXPECT_EQ(m.vga().attribute(6), 0x14);
  EXPECT_EQ(m.vga().attribute(15), 0x3F);
}

TEST(VideoBios, FontInformationPointsIntoTheRomAtC000h) {
  pc::Machine m;
  SetMode(m, 0x13);
  struct Case {
    std::uint8_t bh;
    std::uint16_t offset;
    std::uint16_t height;
  };
  // BH 04h asks for the upper half of the 8x8 font, which starts 128 characters of 8 bytes, or
  // 1024 bytes, further on.
  for (Case c :
       {Case{0x03, pc::rom_fonts::kOffset8x8, 8}, Case{0x04, pc::rom_fonts::kOffset8x8 + 1024, 8},
        Case{0x02, pc::rom_fonts::kOffset8x14, 14}, Case{0x06, pc::rom_fonts::kOffset8x16, 16}}) {
    pc::Registers r;
    r.ax = 0x1130;
    r.setBh(c.bh);
    m.interrupt(0x10, r);
    EXPECT_EQ(r.es, 0xC000);
    EXPECT_EQ(r.bp, c.offset) << "BH " << int{c.bh};
    EXPECT_EQ(r.cx, c.height);
    EXPECT_EQ(r.dl(), 24) << "rows - 1";
  }
  // The tables really are there: a full block fills every row, and 'L' is drawn from the left,
  // leftmost pixel in bit 7, so its rows lean to the high bits.
  for (auto [offset, height] :
       {std::pair{pc::rom_fonts::kOffset8x8, 8}, std::pair{pc::rom_fonts::kOffset8x14, 14},
        std::pair{pc::rom_fonts::kOffset8x16, 16}}) {
    // A character's rows lie together, so its first byte is at code times height.
    const std::uint8_t* table = m.memory().at(0xC000, offset);
    for (int row = 0; row < height; ++row) EXPECT_EQ(table[0xDB * height + row], 0xFF);
    int left = 0, right = 0;
    for (int row = 0; row < height; ++row) {
      std::uint8_t bits = table['L' * height + row];
      left += __builtin_popcount(bits & 0xF0);
      right += __builtin_popcount(bits & 0x0F);
    }
    EXPECT_GT(left, 2 * right) << "height " << height;
  }
}

TEST(VideoBios, CallCB00hChangesNothing) {
  pc::Machine m;
  SetMode(m, 0x13);
  pc::Registers r;
  r.ax = 0xCB00;
  // BX and ES hold arbitrary marks, so that a call that wrote to them would show.
  r.bx = 0x1234;
  r.es = 0x5678;
  pc::Registers before = r;
  m.interrupt(0x10, r);
  EXPECT_EQ(r.ax, before.ax);
  EXPECT_EQ(r.bx, before.bx);
  EXPECT_EQ(r.es, before.es);
  EXPECT_EQ(m.memory().read8(pc::bda::kVideoMode), 0x13);
}

// Takes the character byte of each two-byte cell and trims trailing spaces. On a blank row
// find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty string.
std::string ScreenRow(pc::Machine& m, int row) {
  std::string s;
  for (int col = 0; col < 80; ++col)
    s.push_back(static_cast<char>(m.memory().read8(pc::Linear(0xB800, 0) + (row * 80 + col) * 2)));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(VideoBios, TeletypeWritesAtTheCursorAndScrollsAtTheBottom) {
  pc::Machine m;
  auto type = [&](const std::string& text) {
    for (char c : text) {
      pc::Registers r;
      r.setAh(0x0E);
      r.setAl(static_cast<std::uint8_t>(c));
      m.interrupt(0x10, r);
    }
  };
  // The backspace only moves the cursor back to column 1, where C then replaces B. The six letters
  // of the second word leave the cursor at column 6.
  type("AB\bC\r\nsecond");
  EXPECT_EQ(ScreenRow(m, 0), "AC");
  EXPECT_EQ(ScreenRow(m, 1), "second");
  EXPECT_EQ(m.memory().read8(pc::bda::kCursorPos), 6);
  EXPECT_EQ(m.memory().read8(pc::bda::kCursorPos + 1), 1);
  // The cursor starts on row 1: 23 line feeds bring it to row 24, and the last one scrolls the
  // screen once.
  for (int i = 0; i < 24; ++i) type("\r\n");
  EXPECT_EQ(ScreenRow(m, 0), "second") << "scrolled up one line";
  EXPECT_EQ(ScreenRow(m, 24), "");
  EXPECT_EQ(m.memory().read8(pc::bda::kCursorPos + 1), 24);
}

TEST(VideoBios, DosConsoleOutputAppearsOnTheTextScreen) {
  pc::Machine m;
  std::string host;
  m.setConsoleSink([&](int, std::string_view text) { host += text; });
  const char text[] = "Hello\r\n";
  // Seven bytes leave out the terminating zero; the call takes its length from CX.
  std::copy(text, text + 7, m.memory().at(0x2000, 0));
  pc::Registers r;
  r.setAh(0x40);
  r.bx = 1;
  r.cx = 7;
  r.ds = 0x2000;
  r.dx = 0;
  m.interrupt(0x21, r);
  EXPECT_EQ(host, "Hello\r\n");
  EXPECT_EQ(ScreenRow(m, 0), "Hello");
  EXPECT_EQ(m.memory().read8(pc::bda::kCursorPos + 1), 1);
}

}  // namespace
