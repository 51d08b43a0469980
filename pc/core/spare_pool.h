#pragma once
// Buffers handed to a worker thread and used again once it is done with them: one thread takes,
// the other gives back, and a steady stream of work allocates nothing after the first few (a
// fresh buffer each time would cost the kernel its pages).
#include <list>
#include <mutex>
#include <vector>

namespace pc {

template <typename T>
class SparePool {
 public:
  // A spare one, or a new one from `make` when none is spare. The pool keeps it.
  template <typename Make>
  T* take(Make make) {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) {
      all_.push_back(make());
      return &all_.back();
    }
    T* item = spare_.back();
    spare_.pop_back();
    return item;
  }
  void giveBack(T* item) {
    std::lock_guard lock(mutex_);
    spare_.push_back(item);
  }

 private:
  std::mutex mutex_;
  std::list<T> all_;  // a list: what was handed out stays where it is
  std::vector<T*> spare_;
};

}  // namespace pc
