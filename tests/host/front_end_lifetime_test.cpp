// What the host registers with the machine goes with its owner: a run's scripted input and time
// limit, a front end's turns, and a consumer of frames.
#include <gtest/gtest.h>

#include <type_traits>

#include "host/capture/frame_sinks.h"
#include "host/frontends/headless.h"
#include "host/frontends/interactive_front_end.h"
#include "host/input/script_player.h"
#include "host/run/time_limit.h"
#include "pc/machine.h"

namespace {

constexpr pc::Nanos kMs = pc::kNanosPerMilli;

// None of these four types may be copied, by construction or by assignment: each object answers
// alone for what it registered, and two owners of one registration would break that. A type that
// becomes copyable stops the build here.
static_assert(!std::is_copy_constructible_v<host::ScriptPlayer> &&
              !std::is_copy_assignable_v<host::ScriptPlayer>);
static_assert(!std::is_copy_constructible_v<host::TimeLimit> &&
              !std::is_copy_assignable_v<host::TimeLimit>);
static_assert(!std::is_copy_constructible_v<host::FrontEndTurns> &&
              !std::is_copy_assignable_v<host::FrontEndTurns>);
static_assert(!std::is_copy_constructible_v<host::InteractiveFrontEnd> &&
              !std::is_copy_assignable_v<host::InteractiveFrontEnd>);

// The four owners live only until 1 ms, before the key at 10 ms and the limit at 50 ms. The later
// advance runs to 101 ms, past both, so a registration left behind would show as a throw or as a
// key in the buffer.
TEST(FrontEndLifetime, ScriptTimeLimitAndTurnsGoWithTheirOwners) {
  pc::Machine m;
  host::HostOptions options;
  host::ScriptEvent key;
  key.time = 10 * kMs;
  key.key = {0x39, ' '};
  options.input.push_back(key);
  options.maxTime = 50 * kMs;
  m.audio().start(m.now());  // the front end's turns keep the sound output up to date
  {
    host::ScriptPlayer script(m, options.input);
    host::TimeLimit limit(m, options.maxTime);
    host::HeadlessFrontEnd frontEnd(m, options, "TEST");
    host::FrontEndTurns turns(m, frontEnd);
    m.advance(kMs);
  }
  EXPECT_NO_THROW(m.advance(100 * kMs)) << "a time limit that is gone";
  EXPECT_TRUE(m.keyboard().empty()) << "scripted input that is gone";
}

TEST(FrontEndLifetime, AFrameSinkGetsFramesOnlyWhileItsHandleLives) {
  pc::Machine m;
  pc::Registers r;
  r.ax = 0x0013;
  m.interrupt(0x10, r);
  host::FrameSinks frames(m.vga());
  int kept = 0;
  int dropped = 0;
  int selfRemoving = 0;
  pc::Registration keptSink = frames.add([&](const pc::Frame&) { ++kept; });
  pc::Registration droppedSink = frames.add([&](const pc::Frame&) { ++dropped; });
  // Declared before it is assigned, because the sink captures this handle by reference and
  // releases it from inside its own call.
  pc::Registration selfSink;
  selfSink = frames.add([&](const pc::Frame&) {
    ++selfRemoving;
    selfSink.release();
  });
  m.advance(50 * kMs);
  ASSERT_GT(kept, 0);
  EXPECT_EQ(selfRemoving, 1) << "a sink may go while it is handed a frame";
  int droppedBefore = dropped;
  droppedSink.release();
  // The self-removing sink left during the first 50 ms and the dropped one just now, so only the
  // kept one is counted.
  EXPECT_EQ(frames.size(), 1u);
  m.advance(50 * kMs);
  EXPECT_EQ(dropped, droppedBefore);
  keptSink.release();
  EXPECT_FALSE(m.vga().picturesWanted()) << "no sink left: no pictures";
}

}  // namespace
