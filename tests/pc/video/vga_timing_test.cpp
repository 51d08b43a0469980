#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

namespace vt = pc::vga_timing;

TEST(VgaTiming, DotClockConversionsAreExactAndDriftFree) {
  EXPECT_EQ(vt::DotsAt(pc::kNanosPerSecond), 25'175'000);
  EXPECT_EQ(vt::DotsAt(3600 * pc::kNanosPerSecond), 3600LL * 25'175'000);
  for (std::int64_t d : {0LL, 1LL, 799LL, 800LL, 359'199LL, 359'200LL, 1'000'000'007LL}) {
    pc::Nanos t = vt::TimeOfDot(d);
    EXPECT_GE(vt::DotsAt(t), d);
    if (d > 0) {
      EXPECT_LT(vt::DotsAt(t - 1), d) << "the first nanosecond of dot " << d;
    }
  }
  // 449 lines of 800 dots: 70.086 frames a second.
  EXPECT_NEAR(25'175'000.0 / vt::kDotsPerFrame, 70.086, 0.0005);
}

TEST(VgaTiming, InputStatusFollowsTheBeam) {
  struct Case {
    std::int64_t line, dot;
    std::uint8_t status;
  };
  const Case cases[] = {
      {0, 0, 0x00},     {0, 639, 0x00},   {0, 640, 0x01},   {0, 799, 0x01},   {1, 0, 0x00},
      {399, 639, 0x00}, {399, 640, 0x01}, {400, 0, 0x01},   {411, 799, 0x01}, {412, 0, 0x09},
      {413, 799, 0x09}, {414, 0, 0x01},   {448, 799, 0x01},
  };
  pc::Machine m;
  std::int64_t frame = 0;
  for (const Case& c : cases) {
    ++frame;  // one frame each, so the clock never has to go back
    m.advanceTo(vt::TimeOfDot((frame * vt::kLinesPerFrame + c.line) * vt::kDotsPerLine + c.dot));
    EXPECT_EQ(m.in(0x3DA), c.status) << "line " << c.line << " dot " << c.dot;
  }
}

// The tracker steps from span to span; wherever it is asked, it must agree with the beam.
TEST(VgaTiming, StatusTrackerAgreesWithTheBeamEverywhere) {
  vt::StatusTracker tracker;
  auto check = [&](pc::Nanos t) {
    const vt::StatusTracker::Span& span = tracker.at(t);
    vt::Beam beam = vt::BeamAt(t);
    ASSERT_EQ(span.status, vt::StatusAt(beam)) << "at " << t;
    ASSERT_EQ(span.until, vt::NextStatusChange(beam)) << "at " << t;
    ASSERT_LE(span.from, t);
  };
  // Every span of three frames, polled at its start, its last nanosecond and in between.
  for (pc::Nanos t = 0; t < 3 * vt::TimeOfLine(1, 0);) {
    check(t);
    pc::Nanos until = tracker.at(t).until;
    check(until - 1);
    check(t + (until - t) / 2);
    t = until;
  }
  // Jumps forward over several spans, and back.
  for (pc::Nanos t : {pc::Nanos{5'000'000'000}, pc::Nanos{5'000'100'000}, pc::Nanos{7'777'777},
                      pc::Nanos{0}, pc::Nanos{3'600'000'000'000}})
    check(t);
}

// Waits as the graphics library does: while bit 3 is set, then until it is set.
int WaitRetrace(pc::Machine& m) {
  int polls = 0;
  while (++polls, m.in(0x3DA) & 8) {
  }
  while (++polls, !(m.in(0x3DA) & 8)) {
  }
  return polls;
}

TEST(VgaTiming, RetraceWaitEndsAtTheRetraceStartWithoutSpinning) {
  pc::Machine m;
  for (std::int64_t startLine : {0LL, 200LL, 412LL, 413LL, 430LL}) {
    std::int64_t frame = vt::BeamAt(m.now()).frame + 1;
    m.advanceTo(vt::TimeOfLine(frame, startLine));
    int polls = WaitRetrace(m);
    pc::Nanos retrace = vt::TimeOfLine(startLine < 412 ? frame : frame + 1, 412);
    EXPECT_GE(m.now(), retrace) << "from line " << startLine;
    EXPECT_LE(m.now(), retrace + 2 * pc::kPortAccessCost) << "from line " << startLine;
    // Idle polls jump to the next status change: two polls for each of the two changes a
    // line (blanking on and off), where spinning would take one poll a microsecond.
    EXPECT_LE(polls, 4 * vt::kLinesPerFrame + 4) << "from line " << startLine;
  }
}

TEST(VgaTiming, SeventyFramesAndRetracesInTenSeconds) {
  pc::Machine m;
  std::uint64_t frames = 0;
  m.vga().setFrameSink([&](const pc::Frame&) { ++frames; });
  int retraces = 0;
  while (m.now() < 10 * pc::kNanosPerSecond) {
    WaitRetrace(m);
    if (m.now() <= 10 * pc::kNanosPerSecond) ++retraces;
  }
  EXPECT_GE(retraces, 700);
  EXPECT_LE(retraces, 701);
  m.advanceTo(10 * pc::kNanosPerSecond);
  EXPECT_GE(frames, 700u);
  EXPECT_LE(frames, 701u);
}

TEST(VgaTiming, StartAddressIsTakenOverAtTheRetraceStart) {
  pc::Machine m;
  m.advanceTo(vt::TimeOfLine(3, 100));
  m.outw(0x3D4, 0x120C);
  m.outw(0x3D4, 0x340D);
  EXPECT_EQ(m.vga().startAddressRegister(), 0x1234);
  EXPECT_EQ(m.vga().displayedStartAddress(), 0) << "the current frame keeps its start";
  m.advanceTo(vt::TimeOfLine(3, 412) - 1);
  EXPECT_EQ(m.vga().displayedStartAddress(), 0);
  m.advanceTo(vt::TimeOfLine(3, 412));
  EXPECT_EQ(m.vga().displayedStartAddress(), 0x1234);
}

}  // namespace
