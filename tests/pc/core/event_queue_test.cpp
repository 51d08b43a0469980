/*
 * Checks that due callbacks come out by time, that equal times keep their scheduling order, and
 * that a released event does not run.
 */
#include "pc/core/event_queue.h"

#include <gtest/gtest.h>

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

}  // namespace
