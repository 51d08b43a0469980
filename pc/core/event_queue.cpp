#include "pc/core/event_queue.h"

#include <unordered_map>

namespace pc {

Registration EventQueue::schedule(Nanos when, Callback callback) {
  Id id = nextId_++;
  heap_.push(Entry{when, id});
  callbacks_.emplace(id, std::move(callback));
  return Registration(this, id, [](void* queue, std::uint64_t event) {
    static_cast<EventQueue*>(queue)->cancel(event);
  });
}

void EventQueue::cancel(Id id) {
  if (callbacks_.erase(id) != 0) cancelled_.insert(id);
}

void EventQueue::dropCancelled() const {
  // Asked at every move of the clock; most of the time nothing is cancelled.
  if (cancelled_.empty()) return;
  while (!heap_.empty()) {
    auto it = cancelled_.find(heap_.top().id);
    if (it == cancelled_.end()) break;
    cancelled_.erase(it);
    heap_.pop();
  }
}

Nanos EventQueue::nextTime() const {
  dropCancelled();
  return heap_.empty() ? kNever : heap_.top().when;
}

bool EventQueue::popDue(Nanos limit, Nanos& due, Callback& callback) {
  dropCancelled();
  if (heap_.empty() || heap_.top().when > limit) return false;
  Entry e = heap_.top();
  heap_.pop();
  auto it = callbacks_.find(e.id);
  callback = std::move(it->second);
  callbacks_.erase(it);
  due = e.when;
  return true;
}

}  // namespace pc
