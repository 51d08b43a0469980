/*
 * Hands out blocks of one arena, tracking them in two maps from offset to length, one for free and
 * one for used blocks. Allocation moves a piece from the first to the second, and release moves it
 * back, merging it with free neighbours so that no two free blocks touch. GetMem and FreeMem turn
 * a refusal into a run-time error.
 */
#include "runtime/heap.h"

#include <algorithm>

#include "runtime/session.h"
#include "runtime/system.h"

namespace rt {

Heap::Heap(std::uint8_t* memoryBase, std::uint32_t start, std::uint32_t end) : base_(memoryBase) {
  start = Rounded(start);
  if (end > start) free_[start] = (end - start) & ~7u;
}

std::uint8_t* Heap::tryAllocate(std::uint32_t size) {
  if (size == 0) return nullptr;
  std::uint32_t want = Rounded(size);
  if (want < size) return nullptr;  // wrapped
  // The map is ordered by address, so the first fit is the lowest one; what is left over stays
  // free behind the block.
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < want) continue;
    std::uint32_t at = it->first;
    std::uint32_t left = it->second - want;
    free_.erase(it);
    if (left) free_[at + want] = left;
    used_[at] = want;
    return base_ + at;
  }
  return nullptr;
}

bool Heap::release(const void* block, std::uint32_t size) {
  if (!block || size == 0) return false;
  auto at = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(block) - base_);
  auto it = used_.find(at);
  // Sizes are compared after rounding: a block taken with 10 bytes is recorded as 16 and can be
  // released with any size from 9 to 16.
  if (it == used_.end() || it->second != Rounded(size)) return false;
  std::uint32_t len = it->second;
  used_.erase(it);
  auto next = free_.lower_bound(at);
  if (next != free_.end() && next->first == at + len) {
    len += next->second;
    next = free_.erase(next);
  }
  // If the block before ends at `at`, it grows and no new entry is made. Releasing 0x10 bytes at
  // 0x40 between free blocks 0x30..0x40 and 0x50..0x70 leaves one block of 0x40 bytes at 0x30.
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == at) {
      prev->second += len;
      return true;
    }
  }
  free_[at] = len;
  return true;
}

std::uint32_t Heap::largestFree() const {
  std::uint32_t best = 0;
  for (auto& [at, len] : free_) best = std::max(best, len);
  return best;
}

std::uint32_t Heap::totalFree() const {
  std::uint32_t sum = 0;
  for (auto& [at, len] : free_) sum += len;
  return sum;
}

std::uint8_t* GetMem(std::uint32_t size, std::source_location where) {
  std::uint8_t* p = Session::Current().heap().tryAllocate(size);
  if (!p && size != 0) RunError(203, where);
  return p;
}

void FreeMem(const void* block, std::uint32_t size, std::source_location where) {
  if (!Session::Current().heap().release(block, size)) RunError(204, where);
}

std::uint32_t MaxAvail() {
  return Session::Current().heap().largestFree();
}
std::uint32_t MemAvail() {
  return Session::Current().heap().totalFree();
}

}  // namespace rt
