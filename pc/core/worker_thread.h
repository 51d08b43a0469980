#pragma once
// A thread of its own that runs jobs one after another in the order they were posted: work
// that may happen later than it is asked for (resampling a recording, writing it to disk), so
// that the machine's thread runs on. Jobs are held in a bounded queue: whoever posts waits
// while it is full, so the thread's work never falls behind without bound.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace pc {

class WorkerThread {
 public:
  using Job = std::function<void()>;

  // `name` shows in top and perf (at most 15 characters).
  WorkerThread(const char* name, std::size_t maxQueued);
  // Runs what was posted, then stops; an error it meets is dropped (drain() first to see it).
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void post(Job job);
  // Returns once every job posted has run; rethrows the first exception a job threw (the jobs
  // after it are not run).
  void drain();

  // Whether a thread of its own is worth having here: a second processor, and threads at all.
  static bool Available();

 private:
  void run(const char* name);

  std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;  // the front one running while working_
  bool working_ = false;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace pc
