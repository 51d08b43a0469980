#include "pc/sound/mix_worker.h"

#include <csignal>
#include <utility>
#ifndef __EMSCRIPTEN__
#include <pthread.h>
#endif

namespace pc {

namespace {

// About a third of a second of a stereo card at 48 kHz: few hand-overs, little held.
constexpr std::size_t kBatchSamples = 1 << 15;
// Batches handed over and not yet done before the machine waits: it may run ahead of the
// worker, but not without bound.
constexpr std::size_t kMaxQueued = 4;

}  // namespace

bool MixWorker::Available() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return std::thread::hardware_concurrency() > 1;
#endif
}

MixWorker::MixWorker(Execute execute)
    : execute_(std::move(execute)), filling_(std::make_unique<MixBatch>()) {
#ifndef __EMSCRIPTEN__
  // The stop signals belong to the machine's thread, where they end a run at an interrupt
  // point: the worker is started with them all blocked, and its mask is its own from then on.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  thread_ = std::thread([this] { run(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#else
  thread_ = std::thread([this] { run(); });
#endif
}

MixWorker::~MixWorker() {
  post();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void MixWorker::push(AudioChannel* channel, std::span<const float> samples) {
  MixBatch& b = *filling_;
  b.operations.push_back({.kind = MixOperation::Kind::kPush,
                          .channel = channel,
                          .offset = b.samples.size(),
                          .count = samples.size()});
  b.samples.insert(b.samples.end(), samples.begin(), samples.end());
}

void MixWorker::setRate(AudioChannel* channel, double rate) {
  filling_->operations.push_back(
      {.kind = MixOperation::Kind::kSetRate, .channel = channel, .rate = rate});
}

void MixWorker::mix(std::uint64_t upTo) {
  std::vector<MixOperation>& ops = filling_->operations;
  if (!ops.empty() && ops.back().kind == MixOperation::Kind::kMix)
    ops.back().upTo = upTo;
  else
    ops.push_back({.kind = MixOperation::Kind::kMix, .upTo = upTo});
  if (filling_->samples.size() >= kBatchSamples) post();
}

void MixWorker::drain() {
  post();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !working_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

// Hands the filling batch over (unless it is empty), waiting while too many are queued.
void MixWorker::post() {
  if (filling_->operations.empty()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
  queue_.push_back(std::move(filling_));
  if (spare_.empty()) {
    filling_ = std::make_unique<MixBatch>();
  } else {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
}

void MixWorker::run() {
#if defined(__GLIBC__)
  pthread_setname_np(pthread_self(), "mixer");  // so that top and perf can tell it apart
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;
    working_ = true;
    MixBatch* batch = queue_.front().get();
    bool skip = error_ != nullptr;  // after an error nothing more is done, only handed back
    lock.unlock();
    if (!skip) {
      try {
        execute_(*batch);
      } catch (...) {
        lock.lock();
        error_ = std::current_exception();
        lock.unlock();
      }
    }
    lock.lock();
    std::unique_ptr<MixBatch> done = std::move(queue_.front());
    queue_.pop_front();
    done->clear();
    spare_.push_back(std::move(done));
    working_ = false;
    changed_.notify_all();
  }
}

}  // namespace pc
