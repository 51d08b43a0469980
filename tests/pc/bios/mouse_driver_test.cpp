// The mouse driver: reset, ranges and clamping, the mickey ratio, the virtual screen of the
// 256-colour modes, and the event handler's calls as an interrupt handler.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"

namespace {

using pc::MouseInput;

// Makes one driver call by int 33h and returns the registers as the driver left them. A register
// the driver does not touch comes back with the value passed in, which the test without a mouse
// relies on.
pc::Registers Call(pc::Machine& m, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                   std::uint16_t dx = 0) {
  pc::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.interrupt(0x33, r);
  return r;
}

// Writes only the mode byte in the BIOS data area, without a real mode switch; this is enough for
// the driver's choice of units.
void SetMode(pc::Machine& m, std::uint8_t mode) {
  m.memory().write8(pc::bda::kVideoMode, mode);
}

// Relative movement in mickeys, which the driver scales by its ratio; To takes a position in
// screen pixels instead.
MouseInput By(int dx, int dy) {
  return {MouseInput::Kind::MoveBy, dx, dy, 0};
}
MouseInput To(int x, int y) {
  return {MouseInput::Kind::MoveTo, x, y, 0};
}
MouseInput Press(int b) {
  return {MouseInput::Kind::Press, 0, 0, b};
}
MouseInput Release(int b) {
  return {MouseInput::Kind::Release, 0, 0, b};
}

// Sends input and lets the machine reach an interrupt point.
void Send(pc::Machine& m, const MouseInput& in) {
  m.mouseInput(in);
  m.advance(pc::kPortAccessCost);
}

struct Position {
  int x, y;
  bool operator==(const Position&) const = default;
};

// Reads the position by function 3. The registers are 16 bits wide, so the casts bring back the
// sign of a negative coordinate.
Position Where(pc::Machine& m) {
  pc::Registers r = Call(m, 3);
  return {static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx)};
}

TEST(MouseDriver, ResetReportsTheMouseAndCentresIn640By200) {
  pc::Machine m;
  SetMode(m, 0x13);
  pc::Registers r = Call(m, 0);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 3);
  EXPECT_EQ(Where(m), (Position{320, 100}));
  // The cursor starts hidden: it is shown only when the counter reaches 0.
  EXPECT_EQ(m.mouse().cursorCounter(), -1);
  // The default range is the whole virtual screen: 640 units across, 200 down.
  Send(m, By(10000, 10000));
  EXPECT_EQ(Where(m), (Position{639, 199}));
}

TEST(MouseDriver, NoMouseResetReportsNoneAndIgnoresInput) {
  pc::MachineConfig config;
  config.mouse = false;
  pc::Machine m(config);
  pc::Registers r = Call(m, 0);
  EXPECT_EQ(r.ax, 0);
  Send(m, To(10, 10));
  Send(m, Press(MouseInput::kLeft));
  r = Call(m, 3, 0x1234, 0x1234, 0x1234);
  // Function 3 would return the buttons in BX, so the untouched 0x1234 shows that the driver did
  // not answer at all.
  EXPECT_EQ(r.bx, 0x1234) << "no mouse, no answer";
}

// The rows share one machine and build on each other: each starts from the position and ranges the
// rows before it left, so their order matters. After x is pulled in to 100, the bounds 300 and 200
// are taken as 200 to 300 and push it to 200. In the fourth row 0xFFFF is -1 and is clamped to
// 200, while 500 is clamped to 180.
TEST(MouseDriver, RangesClampThePosition) {
  pc::Machine m;
  Call(m, 0);
  struct Case {
    const char* what;
    std::uint16_t fn, cx, dx;
    Position after;
  };
  const Case cases[] = {
      {"horizontal range pulls x in", 7, 0, 100, {100, 100}},
      {"vertical range pulls y in", 8, 150, 180, {100, 150}},
      {"reversed bounds are swapped", 7, 300, 200, {200, 150}},
      {"set position is clamped", 4, 0xFFFF, 500, {200, 180}},
      {"inside the range is kept", 4, 250, 170, {250, 170}},
  };
  for (const Case& c : cases) {
    Call(m, c.fn, 0, c.cx, c.dx);
    EXPECT_EQ(Where(m), c.after) << c.what;
  }
  Send(m, By(-10000, 10000));
  EXPECT_EQ(Where(m), (Position{200, 180})) << "movement stops at the range";
}

// A ratio is the number of mickeys for 8 units, so units = mickeys × 8 / ratio. Fractions must be
// carried from one movement to the next: six single mickeys at ratio 16 give 3 units down, where
// rounding each movement on its own would lose the halves.
TEST(MouseDriver, MickeyRatioScalesMovement) {
  struct Case {
    int ratioX, ratioY;  // 0: leave the default 8, 16
    int mickeysX, mickeysY, times;
    Position moved;
  };
  const Case cases[] = {
      {0, 0, 8, 8, 1, {8, 4}},    // defaults: 1 unit per mickey across, half a unit down
      {0, 0, 1, 1, 6, {6, 3}},    // half units add up
      {4, 8, 3, -5, 1, {6, -5}},  // the toolkit's ratio: one screen pixel per mickey
      {16, 32, 3, 3, 3, {4, 2}},  // 9 mickeys × 8 / 16 = 4.5, × 8 / 32 = 2.25
  };
  for (const Case& c : cases) {
    // A new machine for each row, so that no ratio or leftover fraction reaches the next one.
    pc::Machine m;
    Call(m, 0);
    if (c.ratioX)
      Call(m, 0x0F, 0, static_cast<std::uint16_t>(c.ratioX), static_cast<std::uint16_t>(c.ratioY));
    Position start = Where(m);
    for (int i = 0; i < c.times; ++i) Send(m, By(c.mickeysX, c.mickeysY));
    Position end = Where(m);
    EXPECT_EQ((Position{end.x - start.x, end.y - start.y}), c.moved)
        << "ratio " << c.ratioX << "/" << c.ratioY << " mickeys " << c.mickeysX;
  }
}

// A ratio of 0 would mean a division by zero. The defaults stay in force: 8 × 8 / 8 = 8 across
// from 320, and 16 × 8 / 16 = 8 down from 100.
TEST(MouseDriver, ZeroRatioIsRefused) {
  pc::Machine m;
  Call(m, 0);
  Call(m, 0x0F, 0, 0, 0);
  Send(m, By(8, 16));
  EXPECT_EQ(Where(m), (Position{328, 108}));
}

// The driver counts in a 640 by 200 space whatever the mode. In mode 0x13 x doubles, so the last
// pixel 319 gives 638, not 639; in text mode y halves, 200 × 8 / 16 = 100.
TEST(MouseDriver, ScreenPixelsBecomeUnitsByMode) {
  struct Case {
    std::uint8_t mode;
    int px, py;
    Position units;
  };
  const Case cases[] = {
      {0x13, 160, 100, {320, 100}},  // half-pixel units across in the 256-colour modes
      {0x13, 319, 199, {638, 199}},
      {0x03, 320, 200, {320, 100}},  // text: the 640×400 picture, 8 units per 16-pixel row
  };
  for (const Case& c : cases) {
    pc::Machine m;
    SetMode(m, c.mode);
    Call(m, 0);
    Send(m, To(c.px, c.py));
    EXPECT_EQ(Where(m), c.units) << "mode " << int{c.mode};
  }
}

// One call of the event handler: the registers it was given, and the interrupt flag as it stood on
// entry.
struct Call33 {
  std::uint16_t ax, bx, cx, dx, si, di;
  bool flag;
  bool operator==(const Call33&) const = default;
};

// Installs a handler that records its calls, through the far procedure table as a program does.
void InstallRecorder(pc::Machine& m, std::vector<Call33>& calls, std::uint16_t mask,
                     std::function<void()> inside = {}) {
  // The lambda keeps references to the machine and the list, so both must outlive the installed
  // handler; `inside` is copied. The flag is recorded before `inside` runs, so an sti in there
  // does not change the entry just made.
  pc::SegOff address = m.farProcedures().add([&m, &calls, inside](pc::Registers& r) {
    calls.push_back({r.ax, r.bx, r.cx, r.dx, r.si, r.di, m.interruptFlag()});
    if (inside) inside();
  });
  pc::Registers r;
  r.ax = 0x0C;
  r.cx = mask;
  // The driver takes the handler's address in ES:DX and the mask of wanted events in CX.
  r.es = address.segment;
  r.dx = address.offset;
  m.interrupt(0x33, r);
}

TEST(MouseDriver, HandlerGetsEventsButtonsPositionAndMickeys) {
  pc::Machine m;
  SetMode(m, 0x13);
  Call(m, 0);
  std::vector<Call33> calls;
  InstallRecorder(m, calls, 0x7F);
  Send(m, By(4, -32));
  Send(m, Press(MouseInput::kRight));
  Send(m, Press(MouseInput::kLeft));
  Send(m, Release(MouseInput::kRight));
  Send(m, Press(MouseInput::kMiddle));
  Send(m, Release(MouseInput::kLeft));
  Send(m, Press(MouseInput::kLeft));  // a press of a held button is no event
  Send(m, Press(MouseInput::kLeft));
  // AX is the event, BX the buttons after it (1 left, 2 right, 4 middle). The movement takes x
  // from 320 to 324 and y from 100 to 100 - 32 × 8 / 16 = 84. SI and DI hold the mickeys, 0xFFE0
  // being -32, and stay the same because nothing moves afterwards. Eight inputs give seven calls.
  std::vector<Call33> expected{
      {0x01, 0, 324, 84, 4, 0xFFE0, false}, {0x08, 2, 324, 84, 4, 0xFFE0, false},
      {0x02, 3, 324, 84, 4, 0xFFE0, false}, {0x10, 1, 324, 84, 4, 0xFFE0, false},
      {0x20, 5, 324, 84, 4, 0xFFE0, false}, {0x04, 4, 324, 84, 4, 0xFFE0, false},
      {0x02, 5, 324, 84, 4, 0xFFE0, false},
  };
  EXPECT_EQ(calls, expected);
}

TEST(MouseDriver, MaskFiltersEventsAndZeroSwitchesCallsOff) {
  pc::Machine m;
  Call(m, 0);
  std::vector<Call33> calls;
  InstallRecorder(m, calls, 0x06);  // left pressed and released only
  Send(m, By(5, 5));
  Send(m, Press(MouseInput::kRight));
  Send(m, Press(MouseInput::kLeft));
  Send(m, Release(MouseInput::kLeft));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].ax, 0x02);
  EXPECT_EQ(calls[1].ax, 0x04);
  EXPECT_EQ(calls[1].bx, 0x02) << "the state still shows the right button";
  InstallRecorder(m, calls, 0);
  Send(m, Press(MouseInput::kLeft));
  EXPECT_EQ(calls.size(), 2u);
  // Installs with a full mask again, so that the reset has a handler to remove and the release
  // after it would otherwise cause a call.
  Call(m, 0x0C, 0, 0x7F, 0);
  Call(m, 0);  // reset removes the handler
  EXPECT_FALSE(m.mouse().handlerInstalled());
  Send(m, Release(MouseInput::kLeft));
  EXPECT_EQ(calls.size(), 2u);
}

// The movement is held while the flag is clear, and sti delivers it. During that first call a
// press arrives and interrupts are enabled, yet the press has to wait until the handler returns.
// Both calls are therefore made by the time the outer sti is done.
TEST(MouseDriver, HandlerWaitsForTheInterruptFlagAndNeverNests) {
  pc::Machine m;
  Call(m, 0);
  std::vector<Call33> calls;
  int depth = 0, deepest = 0;
  InstallRecorder(m, calls, 0x7F, [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    // More input arrives while the handler runs and waits, even with interrupts enabled.
    if (calls.size() == 1) {
      m.mouseInput(Press(MouseInput::kLeft));
      m.sti();
      // Port reads take machine time, which gives the machine ten chances to nest the second call.
      for (int i = 0; i < 10; ++i) m.in(0x61);
    }
    --depth;
  });
  m.cli();
  Send(m, By(8, 0));
  EXPECT_TRUE(calls.empty()) << "no call while the flag is clear";
  m.sti();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(calls[1].ax, 0x02) << "the input that came during the call follows it";
  EXPECT_FALSE(calls[0].flag);
  EXPECT_FALSE(calls[1].flag);
  EXPECT_TRUE(m.interruptFlag());
}

TEST(MouseDriver, MaskedLineHoldsEventsBack) {
  pc::Machine m;
  Call(m, 0);
  std::vector<Call33> calls;
  InstallRecorder(m, calls, 0x7F);
  m.out(0x21, 0xFF);  // the cascade line masked
  Send(m, Press(MouseInput::kLeft));
  EXPECT_TRUE(calls.empty());
  // 0xB8 has bit 2 clear, which opens the cascade line to the second interrupt controller. The
  // write alone delivers the held event; no further input is needed.
  m.out(0x21, 0xB8);
  EXPECT_EQ(calls.size(), 1u);
}

// Reset leaves -1 and the first show makes it 0; the second show adds nothing, since the counter
// stops at 0. Two hides then give -2, as there is no such stop downwards.
TEST(MouseDriver, ShowAndHideCountTheCursor) {
  pc::Machine m;
  Call(m, 0);
  Call(m, 1);
  Call(m, 1);
  EXPECT_EQ(m.mouse().cursorCounter(), 0);
  Call(m, 2);
  Call(m, 2);
  EXPECT_EQ(m.mouse().cursorCounter(), -2);
}

TEST(MouseDriver, InformationNamesAPs2Mouse) {
  pc::Machine m;
  pc::Registers r = Call(m, 0x24);
  // CH is the mouse type, 4 for PS/2, and CL is the interrupt number, which is 0 for that type.
  EXPECT_EQ(r.ch(), 4);
  EXPECT_EQ(r.cl(), 0);
  EXPECT_NE(r.bx, 0);
}

}  // namespace
