// Registrations with the machine (events, the host hook, audio sinks) end when their handle
// goes: nothing is called afterwards, and a handle undoes only its own registration.
#include "pc/core/registration.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "pc/machine.h"

namespace {

constexpr pc::Nanos kMs = pc::kNanosPerMilli;

TEST(Registration, AnEventRunsOnlyWhileItsHandleLives) {
  pc::Machine m;
  std::vector<int> ran;
  pc::Registration kept = m.schedule(10 * kMs, [&](pc::Nanos) { ran.push_back(1); });
  {
    pc::Registration dropped = m.schedule(20 * kMs, [&](pc::Nanos) { ran.push_back(2); });
  }
  pc::Registration released = m.schedule(30 * kMs, [&](pc::Nanos) { ran.push_back(3); });
  released.release();
  pc::Registration moved = m.schedule(40 * kMs, [&](pc::Nanos) { ran.push_back(4); });
  pc::Registration target = std::move(moved);
  // Assigning over a handle cancels what it held.
  pc::Registration replaced = m.schedule(50 * kMs, [&](pc::Nanos) { ran.push_back(5); });
  replaced = m.schedule(60 * kMs, [&](pc::Nanos) { ran.push_back(6); });
  m.advance(100 * kMs);
  EXPECT_EQ(ran, (std::vector<int>{1, 4, 6}));
  // Releasing after the event ran is harmless.
  kept.release();
  target.release();
  EXPECT_FALSE(kept);
}

TEST(Registration, TheHostHookEndsWithItsHandleButNotWithAReplacedOnesHandle) {
  pc::Machine m;
  int first = 0;
  int second = 0;
  pc::Registration a = m.setHostHook(kMs, [&](pc::Nanos) { ++first; });
  m.advance(5 * kMs);
  EXPECT_GT(first, 0);
  pc::Registration b = m.setHostHook(kMs, [&](pc::Nanos) { ++second; });
  a.release();  // replaced already: must not take the new hook with it
  int firstBefore = first;
  m.advance(5 * kMs);
  EXPECT_EQ(first, firstBefore);
  EXPECT_GT(second, 0);
  b.release();
  int secondBefore = second;
  m.advance(5 * kMs);
  EXPECT_EQ(second, secondBefore);
}

class CountingSink : public pc::AudioSink {
 public:
  void writeAudio(std::span<const float> frames) override { samples += frames.size(); }
  std::size_t samples = 0;
};

TEST(Registration, AnAudioSinkIsFedOnlyWhileItsHandleLives) {
  pc::Machine m;
  CountingSink kept;
  CountingSink dropped;
  pc::Registration keptSink = m.audio().addSink(&kept);
  pc::Registration droppedSink = m.audio().addSink(&dropped);
  EXPECT_THROW((void)m.audio().addSink(&kept), std::logic_error);
  m.audio().start(m.now());
  m.advance(20 * kMs);
  m.audio().renderUpTo(m.now());
  std::size_t before = dropped.samples;
  droppedSink.release();
  m.advance(20 * kMs);
  m.audio().finish(m.now());
  EXPECT_GT(kept.samples, before);
  EXPECT_EQ(dropped.samples, before);
}

}  // namespace
