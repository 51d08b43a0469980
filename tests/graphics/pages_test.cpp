/*
 * Tests which page is drawn on, which part of memory is shown, and when a change becomes visible.
 * The timing tests run the simulated clock, collect every finished frame through the frame sink
 * and look one up by its completion time relative to a retrace. EnterPatternScreen makes a frame
 * pixel reveal the screen position it came from, so ShowsPatternFrom can tell the old display
 * start from the new one. Other tests compare registers, the state variables or the clock alone.
 */
#include "graphics/pages.h"

#include <gtest/gtest.h>

#include "graphics/modex.h"
#include "graphics/screen_state.h"
#include "graphics_fixture.h"
#include "pc/video/vga_timing.h"

namespace gfxtest {
namespace {

namespace timing = pc::vga_timing;

class PagesTest : public GraphicsTest {
 protected:
  // A 640x400 screen with pixel (x, y) = x xor y, and a DAC in which every entry has its own
  // colour, so that a frame pixel tells which entry it shows.
  void EnterPatternScreen() {
    ASSERT_EQ(SetModeX(640, 400), 1);
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) SetPixelDirect(0, x, y, static_cast<std::uint8_t>(x ^ y));
    // The low six bits of the entry number go into red and the top two into green: entry 200
    // becomes red 8, green 3, and EntryAt puts 8 + 3 * 64 together again.
    for (int i = 0; i < 256; ++i)
      machine.vga().setDacEntry(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i & 63),
                                static_cast<std::uint8_t>(i >> 6), 0);
    machine.vga().setFrameSink([this](const pc::Frame& f) { frames.push_back(f); });
  }
  static int EntryAt(const pc::Frame& f, int x, int y) {
    const std::uint8_t* p = f.pixel(x, y);
    return (p[0] >> 2) | ((p[1] >> 2) << 6);
  }
  // Whether the frame shows the pattern with (sx, sy) at its top left.
  static bool ShowsPatternFrom(const pc::Frame& f, int sx, int sy) {
    // Samples every seventh row and third column. The remainder by 256 matches the cut to one byte
    // when the pattern was written.
    for (int y = 0; y < 200; y += 7)
      for (int x = 0; x < 320; x += 3)
        if (EntryAt(f, x, y) != ((sx + x) ^ (sy + y)) % 256) return false;
    return true;
  }
  // Returns a pointer into frames, which a later frame can invalidate when the vector grows; let
  // the clock run first and look frames up afterwards.
  const pc::Frame* FirstFrameAfter(pc::Nanos t) const {
    for (const auto& f : frames)
      if (f.completedAt > t) return &f;
    return nullptr;
  }
  const pc::Frame* LastFrameBefore(pc::Nanos t) const {
    // Frames are stored in order of completion, so the last match is the latest one.
    const pc::Frame* found = nullptr;
    for (const auto& f : frames)
      if (f.completedAt < t) found = &f;
    return found;
  }
  void RunFor(pc::Nanos t) { machine.advanceTo(machine.now() + t); }

  std::vector<pc::Frame> frames;
};

TEST_F(PagesTest, ActivePageOffsetsAndRefusal) {
  ASSERT_EQ(SetModeX(320, 200), 4);
  SetActivePage(3);
  EXPECT_EQ(ActualPage, 3);
  // Three pages of 80 * 200 = 16000 bytes lie before page 3.
  EXPECT_EQ(ActualPageOffset, 48000);
  StartTrace();
  SetActivePage(4);
  EXPECT_EQ(ActualPage, 3);
  EXPECT_EQ(ActualPageOffset, 48000);
  SetActivePage(1);
  EXPECT_EQ(ActualPageOffset, 16000);
  EXPECT_TRUE(ports.empty());
}

TEST_F(PagesTest, DisplayStartRegistersPanningAndState) {
  EnterPatternScreen();
  RunFor(2'000'000);  // into the displayed part of a frame
  StartTrace();
  SetDisplayStart(5, 10, 0);
  // The start address is 10 * 160 + 5 / 4 = 1601 = 0641h, low byte in register 0Dh and high byte
  // in 0Ch. The attribute index 13h is sent as 33h because bit 5 keeps the screen on. The
  // remaining pixel of panning is written as 2, since the register counts half pixels in
  // 256-colour modes.
  std::vector<std::string> expected = {"3D4=410D", "3D4=060C", "3C0=33", "3C0=02"};
  EXPECT_EQ(PortWrites(), expected);
  EXPECT_EQ(machine.vga().startAddressRegister(), 1601);
  EXPECT_EQ(machine.vga().panningPixels(), 1);
  EXPECT_TRUE(machine.vga().screenEnabled());
  EXPECT_EQ(PhysicalStartPixelX, 5);
  EXPECT_EQ(PhysicalStartByteX, 1);
  EXPECT_EQ(PhysicalStartY, 10);
  EXPECT_EQ(VisualPage, 0);
}

TEST_F(PagesTest, DisplayStartReturnsAtRetraceStartAndNextFrameShowsIt) {
  EnterPatternScreen();
  RunFor(30'000'000);
  pc::Nanos called = machine.now();
  // The case under test needs a call outside the retrace; the next test covers a call inside it.
  ASSERT_EQ(timing::StatusAt(timing::BeamAt(called)) & timing::kVerticalRetrace, 0);
  SetDisplayStart(5, 10, 0);
  pc::Nanos retrace = timing::NextRetraceStart(called);
  // The read that saw the retrace begin comes less than one poll (1 us) after it; that read and
  // two attribute writes (3 us) follow.
  EXPECT_GE(machine.now(), retrace);
  EXPECT_LT(machine.now(), retrace + 4'000);
  // Long enough for the next frame to finish, at about 14 ms each.
  RunFor(40'000'000);
  const pc::Frame* before = LastFrameBefore(retrace);
  const pc::Frame* after = FirstFrameAfter(retrace);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(ShowsPatternFrom(*before, 0, 0));
  EXPECT_TRUE(ShowsPatternFrom(*after, 5, 10));
}

TEST_F(PagesTest, DisplayStartCalledInRetraceTakesEffectOneFrameLater) {
  EnterPatternScreen();
  RunFor(30'000'000);
  // Returns just after a retrace has begun, so the following call is made inside it.
  WaitRetrace();
  pc::Nanos inRetrace = machine.now();
  ASSERT_NE(timing::StatusAt(timing::BeamAt(inRetrace)) & timing::kVerticalRetrace, 0);
  SetDisplayStart(7, 3, 0);
  pc::Nanos nextRetrace = timing::NextRetraceStart(inRetrace);
  EXPECT_GE(machine.now(), nextRetrace);
  EXPECT_LT(machine.now(), nextRetrace + 4'000);
  RunFor(40'000'000);
  // The frame scanned between the two retraces still shows the old start.
  const pc::Frame* between = FirstFrameAfter(inRetrace);
  ASSERT_NE(between, nullptr);
  // Makes sure the frame found was really finished before the second retrace; otherwise the check
  // for the old start would be meaningless.
  ASSERT_LT(between->completedAt, nextRetrace);
  EXPECT_TRUE(ShowsPatternFrom(*between, 0, 0));
  const pc::Frame* after = FirstFrameAfter(nextRetrace);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(ShowsPatternFrom(*after, 7, 3));
}

TEST_F(PagesTest, DisplayStartBeyondMaxScrollIsCarriedOut) {
  ASSERT_EQ(SetModeX(640, 400), 1);
  // Beyond the limits of 320 and 200 for this mode, yet not clamped: 250 * 160 + 400 / 4 = 40100,
  // and 400 is a multiple of 4, so no panning remains.
  SetDisplayStart(400, 250, 0);
  EXPECT_EQ(PhysicalStartPixelX, 400);
  EXPECT_EQ(PhysicalStartY, 250);
  EXPECT_EQ(machine.vga().startAddressRegister(), 250 * 160 + 100);
  EXPECT_EQ(machine.vga().panningPixels(), 0);
}

TEST_F(PagesTest, DisplayStartOnAnotherPage) {
  ASSERT_EQ(SetModeX(320, 200), 4);
  SetDisplayStart(3, 1, 2);
  EXPECT_EQ(VisualPage, 2);
  // One row of 80 bytes, two pages, and column 3 / 4 = 0; the 3 pixels left over go into panning.
  EXPECT_EQ(machine.vga().startAddressRegister(), 80 + 2 * 16000 + 0);
  EXPECT_EQ(machine.vga().panningPixels(), 3);
}

TEST_F(PagesTest, DisplayStartWithPageBeyondLastChangesNothing) {
  ASSERT_EQ(SetModeX(320, 400), 2);
  // Values other than zero, so that a refused call that reset the state would be noticed.
  SetDisplayStart(4, 5, 1);
  StartTrace();
  pc::Nanos called = machine.now();
  SetDisplayStart(8, 9, 2);
  // The clock has not moved, so the refused call returned without waiting for a retrace.
  EXPECT_EQ(machine.now(), called);
  EXPECT_TRUE(ports.empty());
  EXPECT_EQ(VisualPage, 1);
  EXPECT_EQ(PhysicalStartPixelX, 4);
  EXPECT_EQ(PhysicalStartByteX, 1);
  EXPECT_EQ(PhysicalStartY, 5);
}

TEST_F(PagesTest, WaitRetraceInsideRetraceWaitsForTheNextOne) {
  ASSERT_EQ(SetModeX(320, 200), 4);
  RunFor(5'000'000);
  pc::Nanos called = machine.now();
  WaitRetrace();
  pc::Nanos first = machine.now();
  pc::Nanos firstStart = timing::NextRetraceStart(called);
  // Seen by a poll less than 1 us after it began, and that poll's cost.
  EXPECT_GE(first, firstStart);
  EXPECT_LT(first, firstStart + 2'000);
  WaitRetrace();
  pc::Nanos secondStart = timing::NextRetraceStart(first);
  // The two starts are a whole frame apart, about 14.3 ms at 70 frames a second, so the second
  // call did not return for the retrace already running.
  EXPECT_GT(secondStart - firstStart, 14'000'000);
  EXPECT_GE(machine.now(), secondStart);
  EXPECT_LT(machine.now(), secondStart + 2'000);
}

}  // namespace
}  // namespace gfxtest
