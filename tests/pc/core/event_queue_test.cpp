#include "pc/core/event_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(EventQueue, RunsInTimeOrderAndSchedulingOrderForTies) {
  pc::EventQueue q;
  std::vector<int> order;
  // Keeps the handles alive, since an event is cancelled when its registration goes.
  std::vector<pc::Registration> events;
  events.push_back(q.schedule(30, [&](pc::Nanos) { order.push_back(3); }));
  events.push_back(q.schedule(10, [&](pc::Nanos) { order.push_back(1); }));
  events.push_back(q.schedule(30, [&](pc::Nanos) { order.push_back(4); }));
  pc::Registration cancelled = q.schedule(20, [&](pc::Nanos) { order.push_back(99); });
  events.push_back(q.schedule(20, [&](pc::Nanos) { order.push_back(2); }));
  cancelled.release();
  EXPECT_EQ(q.nextTime(), 10);
  pc::Nanos due = 0;
  pc::EventQueue::Callback cb;
  // The earliest event is at 10, so a limit of 9 yields nothing.
  EXPECT_FALSE(q.popDue(9, due, cb));
  while (q.popDue(100, due, cb)) cb(due);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(q.empty());
}

// Most events cancelled, at few distinct times (many ties): the rest run in time order and, at
// equal times, in the order they were scheduled, also once the cancelled ones are cleared out.
TEST(EventQueue, CancellingManyKeepsTheOrderOfTheRest) {
  pc::EventQueue q;
  std::vector<int> order;
  std::vector<pc::Registration> events;
  for (int i = 0; i < 300; ++i)
    events.push_back(
        q.schedule(1000 - (i % 7) * 100, [&order, i](pc::Nanos) { order.push_back(i); }));
  std::vector<int> expected;
  for (int i = 0; i < 300; ++i)
    if (i % 3 != 1) events[static_cast<std::size_t>(i)].release();
  for (int t = 6; t >= 0; --t)
    for (int i = 0; i < 300; ++i)
      if (i % 3 == 1 && i % 7 == t) expected.push_back(i);
  // Cancelling again, or after the event ran, changes nothing.
  for (int i = 0; i < 300; i += 3) events[static_cast<std::size_t>(i)].release();
  pc::Nanos due = 0, last = 0;
  pc::EventQueue::Callback cb;
  while (q.popDue(2000, due, cb)) {
    EXPECT_GE(due, last);
    last = due;
    cb(due);
  }
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(q.empty());
  EXPECT_THROW((void)q.schedule(5, nullptr), std::invalid_argument);
}

// A script's keys are scheduled at the start and those not yet due are all cancelled at the
// end, in any order the owner drops them. Cancelling some of many pending events, in each
// order, leaves exactly the others, in time order and scheduling order for ties.
TEST(EventQueue, CancellingInAnyOrderLeavesExactlyTheRest) {
  constexpr int kEvents = 200000;
  enum class Order { Scheduled, Reverse, Shuffled };
  for (Order cancelOrder : {Order::Scheduled, Order::Reverse, Order::Shuffled}) {
    pc::EventQueue q;
    std::vector<int> order;
    std::vector<pc::Registration> events;
    events.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i)
      events.push_back(
          q.schedule((i * 7919) % 1000, [&order, i](pc::Nanos) { order.push_back(i); }));
    std::vector<int> cancelled;
    for (int i = 0; i < kEvents; ++i)
      if (i % 5 != 0) cancelled.push_back(i);
    if (cancelOrder == Order::Reverse) std::reverse(cancelled.begin(), cancelled.end());
    if (cancelOrder == Order::Shuffled)
      std::shuffle(cancelled.begin(), cancelled.end(), std::mt19937(7));
    for (int i : cancelled) events[static_cast<std::size_t>(i)].release();
    EXPECT_EQ(q.size(), static_cast<std::size_t>(kEvents / 5));
    std::vector<int> expected;
    for (int i = 0; i < kEvents; i += 5) expected.push_back(i);
    std::stable_sort(expected.begin(), expected.end(),
                     [](int a, int b) { return (a * 7919) % 1000 < (b * 7919) % 1000; });
    pc::Nanos due = 0;
    pc::EventQueue::Callback cb;
    while (q.popDue(1000, due, cb)) cb(due);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(q.empty());
  }
}

// An event that ran, or was cancelled, frees its place for later ones: its registration, let go
// afterwards (a device's last event, released at reset), must not cancel the newcomer.
TEST(EventQueue, AStaleRegistrationCancelsNothingNew) {
  pc::EventQueue q;
  std::vector<int> order;
  pc::Registration ran = q.schedule(10, [&](pc::Nanos) { order.push_back(1); });
  pc::Registration cancelled = q.schedule(20, [&](pc::Nanos) { order.push_back(99); });
  pc::Nanos due = 0;
  pc::EventQueue::Callback cb;
  ASSERT_TRUE(q.popDue(10, due, cb));
  cb(due);
  cancelled.release();
  pc::Registration later = q.schedule(30, [&](pc::Nanos) { order.push_back(2); });
  pc::Registration latest = q.schedule(40, [&](pc::Nanos) { order.push_back(3); });
  ran.release();
  EXPECT_EQ(q.size(), 2u);
  // An event that cancels itself and schedules another while it runs.
  pc::Registration self;
  self = q.schedule(35, [&](pc::Nanos) {
    self.release();
    order.push_back(4);
    latest = q.schedule(36, [&](pc::Nanos) { order.push_back(5); });
  });
  while (q.popDue(100, due, cb)) cb(due);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 5}));
}

// A script played one event at a time: each is scheduled only when the one before has run, in
// places reserved at the start, and runs among events of its time exactly where it would have
// run had all been scheduled then; an order never reserved is refused.
TEST(EventQueue, ReservedPlacesKeepTheOrderOfEqualTimes) {
  pc::EventQueue q;
  std::vector<std::string> ran;
  std::vector<pc::Registration> events;
  events.push_back(q.schedule(20, [&](pc::Nanos) { ran.push_back("before 20"); }));
  const std::uint64_t first = q.reserveOrder(3);
  const pc::Nanos scriptTimes[] = {10, 20, 20};
  events.push_back(q.schedule(20, [&](pc::Nanos) { ran.push_back("after 20"); }));
  events.push_back(q.schedule(10, [&](pc::Nanos) { ran.push_back("after 10"); }));
  pc::Registration next;
  std::function<void(std::uint64_t)> scheduleScript = [&](std::uint64_t k) {
    if (k == 3) return;
    next = q.scheduleReserved(scriptTimes[k], first + k, [&, k](pc::Nanos) {
      ran.push_back("script " + std::to_string(k));
      scheduleScript(k + 1);
    });
  };
  scheduleScript(0);
  pc::Nanos due = 0;
  pc::EventQueue::Callback cb;
  while (q.popDue(100, due, cb)) cb(due);
  EXPECT_EQ(ran, (std::vector<std::string>{"script 0", "after 10", "before 20", "script 1",
                                           "script 2", "after 20"}));
  EXPECT_THROW((void)q.scheduleReserved(5, first + 100, [](pc::Nanos) {}), std::invalid_argument);
}

}  // namespace
