#include "pc/core/worker_thread.h"

#include <csignal>
#include <utility>
#ifndef __EMSCRIPTEN__
#include <pthread.h>
#endif

namespace pc {

bool WorkerThread::Available() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return std::thread::hardware_concurrency() > 1;
#endif
}

WorkerThread::WorkerThread(const char* name, std::size_t maxQueued)
    : maxQueued_(maxQueued == 0 ? 1 : maxQueued) {
#ifndef __EMSCRIPTEN__
  // The stop signals belong to the machine's thread, where they end a run at an interrupt
  // point: the thread is started with them all blocked, and its mask is its own from then on.
  // Not a fault of its own code, which no mask can hold off: that goes to whoever reports
  // crashes.
  sigset_t all, previous;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  thread_ = std::thread([this, name] { run(name); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#else
  thread_ = std::thread([this, name] { run(name); });
#endif
}

WorkerThread::~WorkerThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WorkerThread::post(Job job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < maxQueued_; });
  queue_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
}

void WorkerThread::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !working_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WorkerThread::run([[maybe_unused]] const char* name) {
#if defined(__GLIBC__)
  pthread_setname_np(pthread_self(), name);
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;
    working_ = true;
    Job job = std::move(queue_.front());
    bool skip = error_ != nullptr;  // after an error nothing more is done
    lock.unlock();
    if (!skip) {
      try {
        job();
      } catch (...) {
        lock.lock();
        error_ = std::current_exception();
        lock.unlock();
      }
    }
    job = nullptr;  // what it holds goes here, off the lock
    lock.lock();
    queue_.pop_front();
    working_ = false;
    changed_.notify_all();
  }
}

}  // namespace pc
