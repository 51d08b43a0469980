#include "pc/core/event_queue.h"

#include <algorithm>
#include <stdexcept>

namespace pc {

Registration EventQueue::schedule(Nanos when, Callback callback) {
  if (!callback) throw std::invalid_argument("event queue: an event needs something to do");
  Id id = nextId_++;
  heap_.push_back(Entry{when, id, std::move(callback)});
  std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
  return Registration(this, id, [](void* queue, std::uint64_t event) {
    static_cast<EventQueue*>(queue)->cancel(event);
  });
}

void EventQueue::cancel(Id id) {
  auto it = std::find_if(heap_.begin(), heap_.end(), [id](const Entry& e) { return e.id == id; });
  if (it == heap_.end() || !it->callback) return;
  it->callback = nullptr;
  ++cancelled_;
  // Events cancelled far ahead would otherwise pile up, each making every scan longer.
  if (cancelled_ > 16 && cancelled_ * 2 > heap_.size()) compact();
}

void EventQueue::compact() {
  std::erase_if(heap_, [](const Entry& e) { return !e.callback; });
  std::make_heap(heap_.begin(), heap_.end(), std::greater<>{});
  cancelled_ = 0;
}

void EventQueue::dropCancelledFirst() const {
  while (!heap_.empty() && !heap_.front().callback) {
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
    heap_.pop_back();
    --cancelled_;
  }
}

bool EventQueue::popDue(Nanos limit, Nanos& due, Callback& callback) {
  if (cancelled_ != 0) dropCancelledFirst();
  if (heap_.empty() || heap_.front().when > limit) return false;
  std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
  Entry& e = heap_.back();
  due = e.when;
  callback = std::move(e.callback);
  heap_.pop_back();
  return true;
}

}  // namespace pc
