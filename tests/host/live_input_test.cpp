// The host's input handed on during a run, recorded, and the recording played as a script:
// the program meets each key at the same point of its work, so everything it does afterwards
// happens at the same virtual times.
#include "host/input/live_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "host/input/input_log.h"
#include "host/input/key_names.h"
#include "host/input/script_player.h"
#include "pc/machine.h"

namespace {

// Which step of the program's loop each keyboard byte came in, at which time, and the byte.
using Seen = std::vector<std::tuple<std::uint64_t, pc::Nanos, int>>;

// A front end's turn: what it hands on at `now`.
using Turn = std::function<void(host::LiveInput&, pc::Nanos now)>;

struct Outcome {
  Seen seen;
  std::vector<host::ScriptEvent> log;
};

// A program that polls a port and works in between, for two seconds of virtual time, with a
// front end's turns every millisecond and `script` played.
Outcome RunProgram(const Turn& turn, const std::vector<host::ScriptEvent>& script) {
  pc::Machine m;
  Outcome out;
  std::uint64_t step = 0;
  pc::InterruptHandler bios = m.vector(0x09);
  m.setVector(0x09, [&](pc::Registers& regs) {
    out.seen.emplace_back(step, m.now(), m.in(0x60));
    bios(regs);
  });
  host::InputLog log;
  {
    host::ScriptPlayer player(m, script, &log);
    host::LiveInput live(m, &log);
    pc::Registration hook =
        m.setHostHook(pc::kNanosPerMilli, [&](pc::Nanos now) { turn(live, now); });
    while (m.now() < 2 * pc::kNanosPerSecond) {
      m.in(0x61);
      m.advance(step % 7 * 137);
      ++step;
    }
  }
  out.log = log.events();
  return out;
}

// At the first turn from `seconds` on, once: `hand` with the turn's time.
Turn Once(double seconds, std::function<void(host::LiveInput&, pc::Nanos)> hand) {
  auto done = std::make_shared<bool>(false);
  return [=](host::LiveInput& live, pc::Nanos now) {
    if (*done || now < static_cast<pc::Nanos>(seconds * pc::kNanosPerSecond)) return;
    *done = true;
    hand(live, now);
  };
}

Turn All(std::vector<Turn> turns) {
  return [=](host::LiveInput& live, pc::Nanos now) {
    for (const Turn& t : turns) t(live, now);
  };
}

const Turn kNothing = [](host::LiveInput&, pc::Nanos) {};

TEST(LiveInput, ARecordingPlayedAsAScriptMeetsTheProgramWhereTheHostsInputDid) {
  static const host::KeyRow& a = *host::KeyRowByName("a");
  static const host::KeyRow& shift = *host::KeyRowByName("lshift");
  std::vector<pc::Nanos> turns;
  auto noted = [&](std::function<void(host::LiveInput&)> hand) {
    return [&turns, hand](host::LiveInput& live, pc::Nanos now) {
      turns.push_back(now);
      hand(live);
    };
  };
  // Keys and the mouse as a window and a terminal hand them on.
  Turn typing = All({Once(0.3, noted([](host::LiveInput& live) {
                            live.keyDown(shift);
                            live.keyDown(a);
                          })),
                     Once(0.7, noted([](host::LiveInput& live) {
                            live.keyUp(a);
                            live.keyUp(shift);
                          })),
                     Once(1.1, noted([](host::LiveInput& live) {
                            live.press({0x2E, 0x03});
                          })),
                     Once(1.5, noted([](host::LiveInput& live) {
                            live.mouse({pc::MouseInput::Kind::MoveBy, 3, -2, 0});
                            live.press({0x01, 0x1B});
                          }))});
  Outcome live = RunProgram(typing, {});
  ASSERT_EQ(live.log.size(), 7u);
  ASSERT_EQ(turns.size(), 4u);
  // Each at the nanosecond after the turn that took it.
  const std::size_t turnOf[] = {0, 0, 1, 1, 2, 3, 3};
  for (std::size_t i = 0; i < live.log.size(); ++i)
    EXPECT_EQ(live.log[i].time, turns[turnOf[i]] + 1) << i;
  // Shift and A down, A and Shift up, Ctrl+C's four codes, Esc's two.
  ASSERT_EQ(live.seen.size(), 10u);

  Outcome replayed = RunProgram(kNothing, live.log);
  EXPECT_EQ(replayed.seen, live.seen);
  ASSERT_EQ(replayed.log.size(), live.log.size());
  for (std::size_t i = 0; i < live.log.size(); ++i)
    EXPECT_EQ(host::ScriptLine(replayed.log[i]), host::ScriptLine(live.log[i]));
}

TEST(LiveInput, AtTheSameTimeAsAScriptsEventItComesAfterIt) {
  pc::Nanos turn = 0;
  Turn pressA = Once(0.3, [&](host::LiveInput& live, pc::Nanos now) {
    turn = now;
    live.press({0x1E, 'a'});
  });
  RunProgram(pressA, {});
  ASSERT_GT(turn, 0);
  // The script's key at the very nanosecond the live one is handed on for.
  std::vector<host::ScriptEvent> script(1);
  script[0].time = turn + 1;
  script[0].key = {0x30, 'b'};
  Outcome both = RunProgram(Once(0.3,
                                 [](host::LiveInput& live, pc::Nanos) {
                                   live.press({0x1E, 'a'});
                                 }),
                            script);
  ASSERT_EQ(both.log.size(), 2u);
  EXPECT_EQ(host::ScriptLine(both.log[0]), host::ExactSeconds(turn + 1) + " key b");
  EXPECT_EQ(host::ScriptLine(both.log[1]), host::ExactSeconds(turn + 1) + " key a");
  EXPECT_EQ(RunProgram(kNothing, both.log).seen, both.seen);
}

}  // namespace
