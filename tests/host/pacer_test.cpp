// The one lag rule of every front end: waits only beyond the lead it allows, forgets a lag
// beyond the one it makes up. The waits are asked of a stand-in, so nothing sleeps.
#include "host/frontends/pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/video/vga_timing.h"

namespace {

constexpr pc::Nanos kMs = pc::kNanosPerMilli;

TEST(Pacer, WaitsBeyondTheLeadAndForgetsALagBeyondTheMost) {
  struct Case {
    const char* what;
    pc::Nanos startedAt;  // virtual time at start()
    pc::Nanos pacedAt;    // virtual time at pace()
    bool waits;
    pc::Nanos lagAfter;  // about; within a few ms of the wall time the test itself takes
  };
  const Case cases[] = {
      {"in step", 0, 0, false, 0},
      {"ahead by less than the lead", 0, 3 * kMs, false, -3 * kMs},
      {"ahead by more than the lead", 0, 100 * kMs, true, -100 * kMs},
      {"behind by less than the most", 200 * kMs, 0, false, 200 * kMs},
      {"behind by more than the most: forgotten", 400 * kMs, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::Pacer pacer;
    pacer.start(c.startedAt);
    std::vector<std::chrono::nanoseconds> waits;
    pacer.pace(c.pacedAt, [&](std::chrono::nanoseconds wait) { waits.push_back(wait); });
    ASSERT_EQ(waits.size(), c.waits ? 1u : 0u);
    if (c.waits) {
      EXPECT_LE(waits[0].count(), c.pacedAt - c.startedAt);
      EXPECT_GT(waits[0].count(), c.pacedAt - c.startedAt - 20 * kMs);
    }
    EXPECT_GE(pacer.lag(c.pacedAt), c.lagAfter);
    EXPECT_LT(pacer.lag(c.pacedAt), c.lagAfter + 20 * kMs);
  }
}

TEST(Pacer, AClockOfTheFrontEndsOwnFollowsTheSameRule) {
  // The page's queued sound says how far ahead the run is: the same lead before a wait.
  host::Pacer pacer;
  pacer.start(0);
  std::vector<std::chrono::nanoseconds> waits;
  auto wait = [&](std::chrono::nanoseconds w) { waits.push_back(w); };
  pacer.paceBy(-3 * kMs, wait);
  EXPECT_TRUE(waits.empty());
  pacer.paceBy(-30 * kMs, wait);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0], std::chrono::milliseconds(30));
  pacer.paceBy(10 * kMs, wait);
  EXPECT_EQ(waits.size(), 1u) << "behind: no wait";
}

TEST(Pacer, TheWindowWaitsInTheLastTurnBeforeAFrameEnds) {
  using pc::vga_timing::TimeOfLine;
  const pc::Nanos turn = kMs;
  const pc::Nanos firstEnd = TimeOfLine(0, pc::vga_timing::kDisplayLines);
  const pc::Nanos secondEnd = TimeOfLine(1, pc::vga_timing::kDisplayLines);
  struct Case {
    const char* what;
    pc::Nanos at;
    bool last;
  };
  const Case turns[] = {
      {"the start", 0, false},
      {"just over a turn before the end", firstEnd - turn - 1, false},
      {"a turn before the end", firstEnd - turn, true},
      {"a nanosecond before the end", firstEnd - 1, true},
      {"at the end: the next frame's turns", firstEnd, false},
      {"the next frame's last turn", secondEnd - turn / 2, true},
  };
  for (const Case& c : turns) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::Pacer::LastTurnOfFrame(c.at, turn), c.last);
  }

  struct Lead {
    const char* what;
    pc::Nanos ahead;
    pc::Nanos at;
    bool waits;
  };
  const Lead leads[] = {
      {"ahead by most of a frame, mid-frame", 12 * kMs, firstEnd / 2, false},
      {"ahead by the same in the frame's last turn", 12 * kMs, firstEnd - turn / 2, true},
      {"ahead by less than the lead in the last turn", 2 * kMs, firstEnd - turn / 2, false},
  };
  for (const Lead& c : leads) {
    SCOPED_TRACE(c.what);
    host::Pacer pacer;
    pacer.start(c.at - c.ahead);
    std::vector<std::chrono::nanoseconds> waits;
    pacer.paceByFrames(c.at, turn, [&](std::chrono::nanoseconds w) { waits.push_back(w); });
    ASSERT_EQ(waits.size(), c.waits ? 1u : 0u);
    if (c.waits) {
      EXPECT_LE(waits[0].count(), c.ahead);
      EXPECT_GT(waits[0].count(), c.ahead - 20 * kMs);
    }
  }

  // One pacer turn after turn, through three frames: the frame it keeps from turn to turn is the
  // one the turn is in.
  host::Pacer turning;
  int waited = 0;
  for (pc::Nanos at = 0; at < TimeOfLine(3, 0); at += turn) {
    SCOPED_TRACE(at);
    turning.start(at - 12 * kMs);
    bool waits = false;
    turning.paceByFrames(at, turn, [&](std::chrono::nanoseconds) { waits = true; });
    EXPECT_EQ(waits, host::Pacer::LastTurnOfFrame(at, turn));
    waited += waits;
  }
  EXPECT_EQ(waited, 3);

  // A frame whose last turn came too late: the first turn after its end keeps the rule.
  host::Pacer late;
  late.paceByFrames(firstEnd - 3 * kMs, turn,
                    [](std::chrono::nanoseconds) { ADD_FAILURE() << "no wait mid-frame"; });
  late.start(firstEnd + 2 * kMs - 12 * kMs);
  bool lateWaits = false;
  late.paceByFrames(firstEnd + 2 * kMs, turn, [&](std::chrono::nanoseconds) { lateWaits = true; });
  EXPECT_TRUE(lateWaits);

  // Behind by more than the most: forgotten, as by the rule without frames.
  host::Pacer pacer;
  pacer.start(firstEnd + 400 * kMs);
  pacer.paceByFrames(firstEnd - turn / 2, turn, [](std::chrono::nanoseconds) {
    ADD_FAILURE() << "a machine behind does not wait";
  });
  EXPECT_LT(pacer.lag(firstEnd - turn / 2), 20 * kMs);
}

}  // namespace
