/*
 * Checks the mouse library against an emulated PC in a 320x200 Mode X screen. Most tests snapshot
 * the four video planes, act through the library's calls or through emulated mouse input, and
 * compare the planes with the snapshot, either bare or with the arrow drawn in by a simple
 * reference routine. Comparing all memory below the save area shows stray writes as well as a
 * wrong image. Emulated input takes effect only once virtual time advances, which a test does
 * itself or leaves to the library call under test.
 */
#include "mouse/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/screen_state.h"
#include "graphics_fixture.h"

namespace {

using pc::MouseInput;

// The coordinates are screen pixels, not driver units: To(40, 30) ends up as MouseX 40, although
// the driver counts 80 across.
MouseInput To(int x, int y) {
  return {MouseInput::Kind::MoveTo, x, y, 0};
}
MouseInput Press(int b) {
  return {MouseInput::Kind::Press, 0, 0, b};
}
MouseInput Release(int b) {
  return {MouseInput::Kind::Release, 0, 0, b};
}

// The library keeps the background under the cursor from this offset to the end of the segment, 43
// bytes in each plane. Those bytes change when the cursor is shown, so the comparisons stop below
// them.
constexpr std::uint16_t kSaveAreaStart = 0xFFD5;

class MouseTest : public gfxtest::GraphicsTest {
 protected:
  // The pattern is laid down before MouseInit so that every later snapshot has varied bytes. On a
  // plain screen, a background restored to the wrong place could go unnoticed.
  void SetUp() override {
    MouseLibraryInit();
    ASSERT_EQ(SetModeX(320, 200), 4);
    FillPlanesWithPattern();
    ASSERT_TRUE(MouseInit());
  }
  // This also runs after the test that calls MouseDone itself, so a second call has to be
  // harmless.
  void TearDown() override { MouseDone(); }

  // Input reaches the handler at the next interrupt point; it returns from there when done.
  void Send(const MouseInput& in) {
    machine.mouseInput(in);
    machine.advance(pc::kPortAccessCost);
  }
  // Every byte of every plane below the save area.
  std::vector<std::uint8_t> Planes() {
    // Plane p, address a lands at index p * kSaveAreaStart + a. WithArrow computes its indexes
    // from the same layout.
    std::vector<std::uint8_t> v;
    for (int p = 0; p < 4; ++p)
      for (std::uint32_t a = 0; a < kSaveAreaStart; ++a) v.push_back(PlaneByte(p, a));
    return v;
  }
  // `background` with the arrow of DefaultCursor drawn at (x, y) of `page`, cut at the
  // displayed 320 x 200 window.
  std::vector<std::uint8_t> WithArrow(std::vector<std::uint8_t> background, int page, int x, int y,
                                      std::uint8_t colour) {
    // The snapshot is taken by value, so the caller's copy stays clean for later comparisons. Only
    // the right and bottom edges are cut, so x and y must not be negative.
    for (int row = 0; row < 14; ++row)
      for (int col = 0; col < 8; ++col) {
        int px = x + col, py = y + row;
        // Bit 0 of a row is its leftmost pixel: bit col is drawn at x + col.
        if (!(DefaultCursor[row] >> col & 1) || px >= 320 || py >= 200) continue;
        background[(px % 4) * std::size_t{kSaveAreaStart} + gfxtest::PixelOffset(page, px, py)] =
            colour;
      }
    return background;
  }
};

TEST(MouseWithoutDriver, InitReturnsFalseAndChangesNothing) {
  for (bool driverGone : {false, true}) {
    pc::MachineConfig config;
    config.mouse = false;
    pc::Machine machine(config);
    rt::Session session(machine);
    // This handler returns with the registers untouched, so MouseInit has to refuse on the missing
    // reply even though the vector is set.
    if (driverGone) machine.setVector(0x33, [](pc::Registers&) {});
    MouseLibraryInit();
    EXPECT_FALSE(MouseInit());
    EXPECT_EQ(MousePresent, 0);
    // The OR is zero only if each of the values is zero.
    EXPECT_EQ(MouseX | MouseY | CursorColour | CursorHidden | MouseButtonCount, 0);
    EXPECT_TRUE(machine.vga().textMode());
    // Every other routine does nothing.
    std::size_t accesses = 0;
    // Installed after MouseInit, so that only the port accesses of the calls below are counted.
    machine.ports().setObserver([&](const pc::PortAccess&) { ++accesses; });
    ShowCursor();
    SetMousePos(10, 10);
    SetMouseWindow(0, 0, 10, 10);
    HideCursor();
    MouseDone();
    EXPECT_EQ(accesses, 0u);
    EXPECT_EQ(MouseX, 0);
  }
}

TEST_F(MouseTest, InitLeavesTheArrowHiddenAtTheDriversPositionHalved) {
  EXPECT_EQ(MousePresent, 1);
  EXPECT_EQ(CursorHidden, 1);
  EXPECT_EQ(CursorColour, 255);
  EXPECT_EQ(MouseX, 160);  // the driver centres at 320, 100 of its 640 x 200 units
  EXPECT_EQ(MouseY, 100);
  EXPECT_EQ(MouseButtonCount, 3);
  EXPECT_EQ(MouseDriverVersion, 0x0700);
  EXPECT_EQ(MouseDriverType, 4);
  EXPECT_EQ(MouseIrq, 0);
  EXPECT_TRUE(machine.mouse().handlerInstalled());
  EXPECT_LT(machine.mouse().cursorCounter(), 0);
  EXPECT_EQ(SaveArea, (rt::SegOff{0xA000, 0xFFD5}));
  // Cut 0, alignment 1, row 7 (FFh shifted by one): planes 1-3, 0-3, 0.
  EXPECT_EQ(CursorMasks[42 + 7 * 3], 0x0E);
  // The index is cut * 168 + alignment * 42 + row * 3 + byte: 14 rows of three plane masks make
  // 42, and four alignments make 168. FFh shifted by one is 1FEh, whose nibbles from the low end
  // are E, F and 1.
  EXPECT_EQ(CursorMasks[42 + 7 * 3 + 1], 0x0F);
  EXPECT_EQ(CursorMasks[42 + 7 * 3 + 2], 0x01);
  // Cut 3, alignment 3, row 7: 1Fh shl 3 = F8h.
  EXPECT_EQ(CursorMasks[3 * 168 + 3 * 42 + 21], 0x08);
  EXPECT_EQ(CursorMasks[3 * 168 + 3 * 42 + 22], 0x0F);
  EXPECT_EQ(CursorMasks[3 * 168 + 3 * 42 + 23], 0x00);
  // One mickey is one screen pixel both ways.
  Send({MouseInput::Kind::MoveBy, 7, 5, 0});
  EXPECT_EQ(MouseX, 167);
  EXPECT_EQ(MouseY, 105);
}

TEST_F(MouseTest, CursorIsCutAtTheRightAndBottomEdgesOfTheDisplayedWindow) {
  // x from 100 to 103 covers the four plane alignments. At 313 the eighth column falls off the
  // screen, at 319 one column is left and at 320 none. Likewise, y = 190 leaves ten rows, 199 one
  // and 200 none.
  const std::pair<int, int> places[] = {
      {100, 50}, {101, 50}, {102, 50},  {103, 50},  {313, 50},  {316, 50},  {317, 50},  {318, 50},
      {319, 50}, {320, 50}, {100, 190}, {100, 199}, {100, 200}, {318, 195}, {320, 200}, {0, 0}};
  auto background = Planes();
  for (auto [x, y] : places) {
    SCOPED_TRACE(testing::Message() << "cursor at " << x << "," << y);
    SetMousePos(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    ShowCursor();
    EXPECT_EQ(CursorHidden, 0);
    EXPECT_EQ(Planes(), WithArrow(background, 0, x, y, 255));
    HideCursor();
    EXPECT_EQ(Planes(), background);
  }
}

TEST_F(MouseTest, ShowTwiceHideOnceLeavesTheBackgroundIntact) {
  auto background = Planes();
  ShowCursor();
  // If this call saved the background again, it would save the arrow's own pixels, and HideCursor
  // would put them back. The calls do not nest either: one HideCursor is enough.
  ShowCursor();
  EXPECT_EQ(Planes(), WithArrow(background, 0, 160, 100, 255));
  HideCursor();
  EXPECT_EQ(CursorHidden, 1);
  EXPECT_EQ(Planes(), background);
  HideCursor();
  EXPECT_EQ(Planes(), background);
}

TEST_F(MouseTest, MovesRedrawTheCursorAndButtonsSetOneFlag) {
  auto background = Planes();
  ShowCursor();
  Send(To(40, 30));
  EXPECT_EQ(MouseX, 40);
  EXPECT_EQ(MouseY, 30);
  EXPECT_EQ(Planes(), WithArrow(background, 0, 40, 30, 255));

  struct Step {
    MouseInput input;
    int left, right, other;
  };
  // The flags describe the combination held, not single buttons: adding right to left clears
  // LeftButton and sets OtherButtons, and releasing left then leaves RightButton. Each step builds
  // on the one before, so their order matters.
  const Step steps[] = {
      {Press(MouseInput::kLeft), 1, 0, 0},   {Press(MouseInput::kRight), 0, 0, 1},
      {Release(MouseInput::kLeft), 0, 1, 0}, {Release(MouseInput::kRight), 0, 0, 0},
      {Press(MouseInput::kRight), 0, 1, 0},  {Release(MouseInput::kRight), 0, 0, 0},
  };
  for (const auto& s : steps) {
    Send(s.input);
    EXPECT_EQ((std::vector<int>{LeftButton, RightButton, OtherButtons}),
              (std::vector<int>{s.left, s.right, s.other}));
  }
  EXPECT_EQ(Planes(), WithArrow(background, 0, 40, 30, 255));
}

TEST_F(MouseTest, FrozenCursorTracksThePositionButKeepsTheImage) {
  auto background = Planes();
  ShowCursor();
  CursorFrozen = 1;
  Send(To(200, 150));
  EXPECT_EQ(MouseX, 200);
  EXPECT_EQ(MouseY, 150);
  EXPECT_EQ(Planes(), WithArrow(background, 0, 160, 100, 255));
  CursorFrozen = 0;
  // This move must erase the arrow at 160, 100, where it was last drawn, and not at 200, 150,
  // where the tracked position had got to.
  Send(To(201, 150));
  EXPECT_EQ(Planes(), WithArrow(background, 0, 201, 150, 255));
}

TEST_F(MouseTest, AfterAPageChangeTheOldPageGetsItsBackgroundAndTheNewOneTheCursor) {
  auto background = Planes();
  ShowCursor();
  SetDisplayStart(0, 0, 1);
  Send(To(50, 60));
  // The snapshot spans both pages, so this also proves that page 0 got its background back.
  EXPECT_EQ(Planes(), WithArrow(background, 1, 50, 60, 255));
  HideCursor();
  EXPECT_EQ(Planes(), background);
}

TEST_F(MouseTest, SetMousePosMovesTheImageAtOnceAndClearsTheButtons) {
  auto background = Planes();
  ShowCursor();
  Send(Press(MouseInput::kLeft));
  ASSERT_EQ(LeftButton, 1);
  // No input is sent after this call, so the call itself must redraw the arrow.
  SetMousePos(10, 20);
  EXPECT_EQ(LeftButton | RightButton | OtherButtons, 0);
  EXPECT_EQ(MouseX, 10);
  EXPECT_EQ(Planes(), WithArrow(background, 0, 10, 20, 255));
  EXPECT_EQ(machine.mouse().x(), 20);  // driver units
  EXPECT_EQ(machine.mouse().y(), 20);
}

TEST_F(MouseTest, EventsWhileTheLockIsTakenAreDropped) {
  MouseBusy = 1;
  Send(To(30, 40));
  Send(Press(MouseInput::kRight));
  EXPECT_EQ(MouseX, 160);
  EXPECT_EQ(MouseY, 100);
  EXPECT_EQ(RightButton, 0);
  // The lock is a global, so it is released before TearDown calls MouseDone.
  MouseBusy = 0;
}

// An event that arrives while HideCursor restores the background moves the position but must
// not redraw: the restore finishes from the save area it started with.
TEST_F(MouseTest, HideCursorIsNotDisturbedByAnEventDuringItsRestore) {
  auto background = Planes();
  ShowCursor();
  // The delays place the event at different points of the restore.
  for (pc::Nanos delay : {3000, 5000, 8000}) {
    ShowCursor();
    pc::Registration event = machine.schedule(
        machine.now() + delay, [this](pc::Nanos) { machine.mouseInput(To(90, 90)); });
    pc::Nanos start = machine.now();
    HideCursor();
    // Without this check the test could pass with the event arriving only after the restore,
    // proving nothing.
    EXPECT_GT(machine.now() - start, delay) << "the event came during the restore";
    machine.advance(pc::kPortAccessCost);
    EXPECT_EQ(MouseX, 90);
    EXPECT_EQ(Planes(), background) << "event after " << delay << " ns";
    // Puts the mouse back so that each round starts from the same place.
    Send(To(160, 100));
  }
}

// An event that arrives while ShowCursor saves or draws: the image ends where the mouse is, over
// the background that was saved there, so HideCursor leaves nothing behind.
TEST_F(MouseTest, ShowCursorFollowsAnEventDuringItsSaveAndDraw) {
  auto background = Planes();
  for (pc::Nanos delay : {0, 5000, 20000, 40000}) {
    SCOPED_TRACE(testing::Message() << "event after " << delay << " ns");
    // The previous round left the mouse at 130, 70. The two places are far enough apart that the
    // 8x14 arrows do not overlap.
    SetMousePos(100, 50);
    pc::Registration move = machine.schedule(
        machine.now() + delay, [this](pc::Nanos) { machine.mouseInput(To(130, 70)); });
    pc::Nanos start = machine.now();
    ShowCursor();
    ASSERT_GT(machine.now() - start, delay) << "the event came during ShowCursor";
    EXPECT_EQ(MouseX, 130);
    EXPECT_EQ(MouseY, 70);
    EXPECT_EQ(Planes(), WithArrow(background, 0, 130, 70, 255));
    HideCursor();
    EXPECT_EQ(Planes(), background);
  }
}

TEST_F(MouseTest, MouseDoneRemovesTheCursorAndSwitchesTheEventsOff) {
  auto background = Planes();
  ShowCursor();
  // Called with the cursor still showing, so it has to restore the background itself.
  MouseDone();
  EXPECT_EQ(MousePresent, 0);
  EXPECT_EQ(Planes(), background);
  EXPECT_FALSE(machine.mouse().handlerInstalled());
  Send(To(10, 10));
  // The position keeps its last value, since the move no longer reaches the library.
  EXPECT_EQ(MouseX, 160);
}

}  // namespace
