// The worker thread: jobs run in the order posted, drain waits for them all and reports the
// first failure, after which nothing more runs.
#include "pc/core/worker_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <vector>

namespace {

TEST(WorkerThread, RunsJobsInOrderAndDrainWaitsForThem) {
  std::vector<int> done;  // touched by the thread only until drain returns
  pc::WorkerThread worker("test", 2);
  for (int i = 0; i < 100; ++i) worker.post([&done, i] { done.push_back(i); });
  worker.drain();
  ASSERT_EQ(done.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(done[static_cast<std::size_t>(i)], i);
}

TEST(WorkerThread, TheFirstFailureComesOutOfDrainAndStopsTheRest) {
  std::atomic<int> ran{0};
  pc::WorkerThread worker("test", 4);
  worker.post([&] { ++ran; });
  worker.post([] { throw std::runtime_error("first"); });
  worker.post([] { throw std::runtime_error("second"); });
  worker.post([&] { ++ran; });
  try {
    worker.drain();
    ADD_FAILURE() << "drain did not throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  EXPECT_EQ(ran.load(), 1);
  worker.drain();  // the failure is reported once
}

TEST(WorkerThread, WhatWasPostedRunsBeforeItStops) {
  std::atomic<int> ran{0};
  {
    pc::WorkerThread worker("test", 1);
    for (int i = 0; i < 10; ++i) worker.post([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 10);
}

// Stop signals are the machine thread's, so the worker holds them off (and a broken pipe turns
// into an error it reports); a fault of its own code is not held off, so that it is reported as
// a crash rather than ending the process unseen.
TEST(WorkerThread, HoldsOffSignalsButNotItsOwnFaults) {
  pc::WorkerThread worker("test", 1);
  sigset_t mask;
  sigemptyset(&mask);
  worker.post([&mask] { pthread_sigmask(SIG_BLOCK, nullptr, &mask); });
  worker.drain();
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) EXPECT_EQ(sigismember(&mask, sig), 1) << sig;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) EXPECT_EQ(sigismember(&mask, sig), 0) << sig;
}

}  // namespace
