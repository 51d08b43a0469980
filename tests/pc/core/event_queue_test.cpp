#include "pc/core/event_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(EventQueue, RunsInTimeOrderAndSchedulingOrderForTies) {
  pc::EventQueue q;
  std::vector<int> order;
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

}  // namespace
