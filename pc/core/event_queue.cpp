/*
 * Pending callbacks sit in a binary heap, and a table of slots records where in it each one is, so
 * cancelling needs no search. Scheduling takes a slot, appends an entry, sifts it up and hands out
 * a registration. Running and cancelling both end in removeAt(), which gives the slot back and
 * closes the gap. Slot positions must follow each move of an entry, or a later cancel would take
 * out another event.
 */
#include "pc/core/event_queue.h"

#include <stdexcept>

namespace pc {

namespace {

constexpr std::uint64_t kFree = 0;

template <typename E>
bool Before(const E& a, const E& b) {
  return a.when != b.when ? a.when < b.when : a.order < b.order;
}

}  // namespace

Registration EventQueue::schedule(Nanos when, Callback callback) {
  return scheduleReserved(when, nextOrder_++, std::move(callback));
}

std::uint64_t EventQueue::reserveOrder(std::uint64_t count) {
  std::uint64_t first = nextOrder_;
  nextOrder_ += count;
  return first;
}

Registration EventQueue::scheduleReserved(Nanos when, std::uint64_t order, Callback callback) {
  if (!callback) throw std::invalid_argument("event queue: an event needs something to do");
  // Order 0 marks a free slot, and an order from nextOrder_ up would later be given to another
  // event too.
  if (order == kFree || order >= nextOrder_)
    throw std::invalid_argument("event queue: an order that was not reserved");
  std::uint32_t slot = 0;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    // Slots are added only when none is free, so the table grows to the largest number pending at
    // once. The last index that fits a registration is FFFFFFh.
    if (slots_.size() > kSlotMask) throw std::length_error("event queue: too many events pending");
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(Slot{0, kFree});
  }
  slots_[slot].holder = order;
  heap_.push_back(Entry{when, order, slot, std::move(callback)});
  siftUp(heap_.size() - 1);
  // Order 5 in slot 2 gives 5000002h.
  return Registration(this, (order << kSlotBits) | slot, [](void* queue, std::uint64_t event) {
    static_cast<EventQueue*>(queue)->cancel(event);
  });
}

void EventQueue::cancel(std::uint64_t registration) {
  std::uint64_t slot = registration & kSlotMask;
  if (slot >= slots_.size()) return;
  const Slot& s = slots_[static_cast<std::size_t>(slot)];
  // Only the order's low bits travel in the registration; a slot is never reused that often
  // while a stale registration to it is kept.
  if (s.holder == kFree || (s.holder << kSlotBits) >> kSlotBits != registration >> kSlotBits)
    return;
  removeAt(s.position);
}

void EventQueue::freeSlot(std::uint32_t slot) {
  slots_[slot].holder = kFree;
  freeSlots_.push_back(slot);
}

void EventQueue::put(std::size_t position, Entry&& entry) {
  heap_[position] = std::move(entry);
  slots_[heap_[position].slot].position = static_cast<std::uint32_t>(position);
}

void EventQueue::siftUp(std::size_t position) {
  // Most events go to the end of the few pending: nothing to move.
  if (position == 0 || !Before(heap_[position], heap_[(position - 1) / 2])) {
    slots_[heap_[position].slot].position = static_cast<std::uint32_t>(position);
    return;
  }
  // Held aside while later parents move down into the gap, one move per level.
  Entry moving = std::move(heap_[position]);
  while (position > 0) {
    std::size_t parent = (position - 1) / 2;
    if (!Before(moving, heap_[parent])) break;
    put(position, std::move(heap_[parent]));
    position = parent;
  }
  put(position, std::move(moving));
}

void EventQueue::siftDown(std::size_t position) {
  Entry moving = std::move(heap_[position]);
  const std::size_t n = heap_.size();
  while (true) {
    std::size_t child = 2 * position + 1;
    if (child >= n) break;
    if (child + 1 < n && Before(heap_[child + 1], heap_[child])) ++child;
    if (!Before(heap_[child], moving)) break;
    put(position, std::move(heap_[child]));
    position = child;
  }
  put(position, std::move(moving));
}

void EventQueue::removeAt(std::size_t position) {
  // Reads the slot number from the entry, so it must come before that entry is overwritten or
  // popped.
  freeSlot(heap_[position].slot);
  std::size_t last = heap_.size() - 1;
  if (position != last) {
    put(position, std::move(heap_[last]));
    heap_.pop_back();
    // The entry moved in from the end goes whichever way its time says.
    if (position > 0 && Before(heap_[position], heap_[(position - 1) / 2])) {
      siftUp(position);
    } else {
      siftDown(position);
    }
  } else {
    heap_.pop_back();
  }
}

bool EventQueue::popDue(Nanos limit, Nanos& due, Callback& callback) {
  if (heap_.empty() || heap_.front().when > limit) return false;
  due = heap_.front().when;
  // Moved out before removeAt() overwrites the root. The slot is free before the caller can run
  // the callback, so one that cancels its own registration finds it stale.
  callback = std::move(heap_.front().callback);
  removeAt(0);
  return true;
}

}  // namespace pc
