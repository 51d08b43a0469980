/*
 * Tests the mode set and its companions: the page count and screen state for each size, the exact
 * port writes and BIOS calls, the clip rectangle and the initialiser. Most tests call SetModeX on
 * the fixture's machine, then read the library's global variables and the VGA registers. For a
 * refused size the state is put into unusual values first, so that any reset would show. The
 * initialiser tests follow the heap and the exit procedure chain instead of the screen.
 */
#include "graphics/modex.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graphics/screen_state.h"
#include "graphics_fixture.h"
#include "pc/machine.h"
#include "runtime/console.h"
#include "runtime/cpu.h"
#include "runtime/heap.h"
#include "runtime/program.h"
#include "runtime/system.h"

namespace gfxtest {
namespace {

class ModeXTest : public GraphicsTest {};

// One requested size and the state expected after it. pixelWidth may be smaller than width,
// because widths go down to a multiple of 8: 330 becomes 328, or 82 bytes.
struct ModeCase {
  std::uint16_t width, height;
  int pages;
  std::uint16_t pixelWidth, byteWidth, maxScrollX, maxScrollY;
};

TEST_F(ModeXTest, SizesGivePagesAndScreenState) {
  // The page counts equal 65535 divided by the page size, rounded down: 330x200 takes 82 * 200 =
  // 16400 bytes and gives 3, and 512x256 takes 32768 and gives 1, not 2. The scroll limits are
  // what exceeds the 320x200 window.
  const ModeCase cases[] = {
      {320, 200, 4, 320, 80, 0, 0},   {640, 400, 1, 640, 160, 320, 200},
      {320, 400, 2, 320, 80, 0, 200}, {512, 256, 1, 512, 128, 192, 56},
      {327, 200, 4, 320, 80, 0, 0},   {330, 200, 3, 328, 82, 8, 0},
      {320, 819, 1, 320, 80, 0, 619},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    ASSERT_EQ(SetModeX(c.width, c.height), c.pages);
    EXPECT_EQ(LastPage, c.pages - 1);
    EXPECT_EQ(ScrnLogicalPixelWidth, c.pixelWidth);
    EXPECT_EQ(ScrnLogicalByteWidth, c.byteWidth);
    EXPECT_EQ(ScrnLogicalHeight, c.height);
    EXPECT_EQ(MaxScrollX, c.maxScrollX);
    EXPECT_EQ(MaxScrollY, c.maxScrollY);
    EXPECT_EQ(LeftClip, 0);
    EXPECT_EQ(TopClip, 0);
    EXPECT_EQ(RightClip, c.byteWidth);
    EXPECT_EQ(BottomClip, c.height);
    EXPECT_EQ(ActualPage, 0);
    EXPECT_EQ(VisualPage, 0);
    EXPECT_EQ(ActualPageOffset, 0);
    // The CRTC offset register counts in units of two bytes per plane, so a row of 80 bytes is
    // stored as 40.
    EXPECT_EQ(machine.vga().crtc(0x13), c.byteWidth / 2);
  }
}

// A screen in a known state: 640x400, page 0 shown from (12, 34), a narrow clip rectangle.
void EnterKnownState() {
  // A failed assertion here leaves this helper, not the test that called it.
  ASSERT_EQ(SetModeX(640, 400), 1);
  SetClipRect(3, 4, 50, 60);
  PhysicalStartPixelX = 12;
  PhysicalStartByteX = 3;
  PhysicalStartY = 34;
}

// Every screen-state variable that SetModeX writes, for comparing before and after.
std::vector<int> ScreenState() {
  return {ActualPage,
          VisualPage,
          LastPage,
          ActualPageOffset,
          ScrnLogicalPixelWidth,
          ScrnLogicalByteWidth,
          ScrnLogicalHeight,
          PhysicalStartPixelX,
          PhysicalStartByteX,
          PhysicalStartY,
          MaxScrollX,
          MaxScrollY,
          RightClip,
          LeftClip,
          TopClip,
          BottomClip,
          Font8x8.Height,
          Font8x14.Height,
          CurrentFont.Height};
}

// A refusal leaves the state describing the mode on screen, which the program may keep using.
TEST_F(ModeXTest, RefusedSizesChangeNeitherTheModeNorTheScreenState) {
  // The first two are one below the smallest width and height. The others need 256 * 256 = 65536
  // and 80 * 820 = 65600 bytes, more than the 65535 a page may take.
  const std::pair<int, int> refused[] = {{319, 200}, {320, 199}, {1024, 256}, {320, 820}};
  for (auto [w, h] : refused) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    EnterKnownState();
    // A successful mode set clears the planes, so this byte has to be written after the known
    // state is entered and must survive the refusal.
    machine.vga().planes().setPlaneByte(1, 5, 0x77);
    const std::vector<int> before = ScreenState();
    StartTrace();
    EXPECT_EQ(SetModeX(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)), 0);
    EXPECT_TRUE(ports.empty());
    EXPECT_EQ(video.writes + video.wordWrites, 0u);
    EXPECT_EQ(PlaneByte(1, 5), 0x77);
    EXPECT_EQ(ScreenState(), before);
    EXPECT_EQ(BottomClip, 60);
    EXPECT_EQ(PhysicalStartPixelX, 12);
  }
}

TEST_F(ModeXTest, RegisterTrafficAndBiosCallsInOrder) {
  std::vector<std::string> calls;
  pc::InterruptHandler bios = machine.vector(0x10);
  machine.setVector(0x10, [&](pc::Registers& r) {
    // AX and BH are noted before the original handler runs, since it may return results in the
    // same registers.
    calls.push_back(fmt::format("{:04X}/{:02X}", r.ax, r.bh()));
    bios(r);
  });
  StartTrace();
  ASSERT_EQ(SetModeX(640, 400), 1);
  // In each word the low byte is the register index and the high byte its value: 5013 puts 50h, or
  // 80, into CRTC register 13h, half of the 160-byte row. The BIOS's own register setup does not
  // appear here.
  std::vector<std::string> expected = {"3C4=0604", "3C4=0300", "3D4=0014",
                                       "3D4=E317", "3C4=0F02", "3D4=5013"};
  EXPECT_EQ(PortWrites(), expected);
  EXPECT_EQ(PortReads(), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"0013/00", "CB00/00", "1130/03", "1130/02"}));
  // With the mask 0Fh all four planes are written at once, so 32768 words clear 65536 addresses.
  EXPECT_EQ(video.wordWrites, 32768u);
  EXPECT_EQ(video.writes, 0u);
  EXPECT_EQ(machine.vga().sequencer(4), 0x06);
  EXPECT_EQ(machine.vga().crtc(0x17), 0xE3);
}

TEST_F(ModeXTest, ClearsAllFourPlanesAndLeavesMapMaskIndexSelected) {
  FillPlanesWithPattern();
  ASSERT_EQ(SetModeX(320, 200), 4);
  for (std::uint32_t a = 0; a < 0x10000; ++a)
    ASSERT_EQ(machine.vga().planes().cell(a), 0u) << "address " << a;
  // Routines that write only the data port rely on the index staying at Map Mask.
  rt::OutPort(0x3C5, 0x05);
  EXPECT_EQ(machine.vga().sequencer(2), 0x05);
}

TEST_F(ModeXTest, FontsComeFromTheBios) {
  ASSERT_EQ(SetModeX(320, 200), 4);
  // Function 1130h returns the font address in ES:BP, with BH 3 for 8x8 and 2 for 8x14. Comparing
  // pointers shows that the library uses the glyphs in the machine's memory and keeps no copy.
  pc::Registers r;
  r.ax = 0x1130;
  r.setBh(3);
  machine.interrupt(0x10, r);
  EXPECT_EQ(Font8x8.Glyphs, machine.memory().at(r.es, r.bp));
  EXPECT_EQ(Font8x8.Height, 8);
  EXPECT_EQ(Font8x8.Advance, 8);
  EXPECT_EQ(Font8x8.FirstChar, 0);
  EXPECT_EQ(CurrentFont.Glyphs, Font8x8.Glyphs);
  EXPECT_EQ(CurrentFont.Height, 8);
  r = {};
  r.ax = 0x1130;
  r.setBh(2);
  machine.interrupt(0x10, r);
  EXPECT_EQ(Font8x14.Glyphs, machine.memory().at(r.es, r.bp));
  EXPECT_EQ(Font8x14.Height, 14);
  EXPECT_NE(Font8x14.Glyphs, Font8x8.Glyphs);
}

TEST_F(ModeXTest, TextModeKeepsTheScreenState) {
  ASSERT_EQ(SetModeX(640, 400), 1);
  SetTextMode();
  EXPECT_TRUE(machine.vga().textMode());
  EXPECT_EQ(ScrnLogicalByteWidth, 160);
  EXPECT_EQ(ScrnLogicalHeight, 400);
}

TEST_F(ModeXTest, ClipRectOrdersEachPair) {
  SetClipRect(80, 190, 0, 10);
  EXPECT_EQ(std::vector<int>({LeftClip, TopClip, RightClip, BottomClip}),
            std::vector<int>({0, 10, 80, 190}));
  SetClipRect(0, 10, 80, 190);
  EXPECT_EQ(std::vector<int>({LeftClip, TopClip, RightClip, BottomClip}),
            std::vector<int>({0, 10, 80, 190}));
  // Coordinates compare as unsigned: as signed numbers FFFFh and 8000h would be negative and
  // become the left and top edges.
  SetClipRect(0xFFFF, 5, 2, 0x8000);
  EXPECT_EQ(std::vector<int>({LeftClip, TopClip, RightClip, BottomClip}),
            std::vector<int>({2, 5, 0xFFFF, 0x8000}));
}

// Does nothing; its address stands for an exit procedure installed earlier.
void MarkerExit() {}

TEST_F(ModeXTest, InitialiserTakesTheWorkAreaAndChainsItsExit) {
  rt::ExitProc = MarkerExit;
  std::uint32_t before = rt::MemAvail();
  GraphicsInit();
  ASSERT_NE(PaletteWorkArea, nullptr);
  EXPECT_EQ(before - rt::MemAvail(), kPaletteWorkAreaSize);
  ASSERT_NE(rt::ExitProc, MarkerExit);
  // Running the library's exit procedure must free the work area and put the earlier one back,
  // ready to be called next.
  rt::ExitProc();
  EXPECT_EQ(rt::ExitProc, MarkerExit);
  EXPECT_EQ(rt::MemAvail(), before);
}

// Uses its own machine and session because the fixture's heap is large enough. The 1024 bytes
// cannot hold the palette work area, so the program ends in its initialiser, before the empty
// body.
TEST(GraphicsInitTest, HeapTooSmallEndsWithRunTimeError203) {
  ResetScreenState();
  pc::Machine m;
  m.setConsoleSink([](int, std::string_view) {});
  rt::ProgramInfo program{.name = "T", .units = {rt::ConsoleInit, GraphicsInit}, .body = [] {}};
  rt::SessionOptions options;
  options.heapEnd = options.heapStart + 1024;
  EXPECT_EQ(rt::Execute(m, program, options), 203);
}

}  // namespace
}  // namespace gfxtest
