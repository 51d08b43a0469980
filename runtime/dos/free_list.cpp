/*
 * Carves one memory range into blocks, each led by a header that holds its length and either a
 * link or a check word. Allocation takes the first free block that fits and cuts the request from
 * its low end; release puts a block back in address order and joins it to touching neighbours. A
 * caller must have sizeOf accept a pointer before release gets it, since release tests nothing.
 */
#include "runtime/dos/free_list.h"

#include <cstddef>

namespace rt::dos {

namespace {
constexpr std::uint32_t kInUse = 1;
constexpr std::uint32_t kCheck = 0x4D5A1F3Bu;
}  // namespace

// A free block: its bytes and the next free one. A block in use: its bytes with bit 0 set and
// the rounded size asked for, XOR kCheck.
struct FreeList::Block {
  std::uint32_t bytes;
  union {
    Block* next;
    std::uint32_t check;
  };
};

FreeList::FreeList(std::uint8_t* start, std::uint8_t* end) {
  auto align = [](std::uint8_t* p) {
    return p + (8 - reinterpret_cast<std::uintptr_t>(p) % 8) % 8;
  };
  start_ = align(start);
  end_ = end;
  if (end_ > start_ && static_cast<std::size_t>(end_ - start_) >= 2 * kHeader) {
    free_ = reinterpret_cast<Block*>(start_);
    free_->bytes = static_cast<std::uint32_t>(end_ - start_) & ~7u;
    free_->next = nullptr;
  }
}

void* FreeList::allocate(std::uint32_t size) {
  static_assert(sizeof(Block) == kHeader);
  if (size == 0) size = 1;
  std::uint32_t want = Rounded(size) + kHeader;
  // A size near 4 GiB wraps: 0xFFFFFFFF rounds to 0, which leaves want at just kHeader.
  if (want < size) return nullptr;
  for (Block** link = &free_; *link; link = &(*link)->next) {
    Block* b = *link;
    if (b->bytes < want) continue;
    std::uint32_t bytes = b->bytes;
    // A remainder under two headers stays with the block. With 8-byte headers a request for 10
    // wants 24; a free block of 32 goes out whole, yet sizeOf reports 16.
    if (bytes - want >= 2 * kHeader) {
      auto* rest = reinterpret_cast<Block*>(reinterpret_cast<std::uint8_t*>(b) + want);
      rest->bytes = bytes - want;
      rest->next = b->next;
      *link = rest;
      bytes = want;
    } else {
      *link = b->next;
    }
    b->bytes = bytes | kInUse;
    b->check = Rounded(size) ^ kCheck;
    return b + 1;
  }
  return nullptr;
}

std::uint32_t FreeList::sizeOf(const void* block) const {
  auto* p = static_cast<const std::uint8_t*>(block);
  // The range is tested first because the header read below lies just before p.
  if (!p || p < start_ + kHeader || p >= end_ || (p - start_) % 8 != 0) return 0;
  auto* b = reinterpret_cast<const Block*>(p) - 1;
  std::uint32_t bytes = b->bytes & ~kInUse;
  std::uint32_t asked = b->check ^ kCheck;
  if (!(b->bytes & kInUse) || bytes % 8 != 0 ||
      bytes > static_cast<std::size_t>(end_ - p) + kHeader || asked == 0 || asked % 8 != 0 ||
      asked + kHeader > bytes)
    return 0;
  return asked;
}

void FreeList::release(void* block) {
  Block* b = static_cast<Block*>(block) - 1;
  b->bytes &= ~kInUse;
  Block** link = &free_;
  Block* prev = nullptr;
  while (*link && *link < b) {
    prev = *link;
    link = &(*link)->next;
  }
  b->next = *link;
  *link = b;
  auto end = [](Block* f) { return reinterpret_cast<std::uint8_t*>(f) + f->bytes; };
  if (b->next && end(b) == reinterpret_cast<std::uint8_t*>(b->next)) {
    b->bytes += b->next->bytes;
    b->next = b->next->next;
  }
  // b has already taken in its upper neighbour, so prev absorbs both at once.
  if (prev && end(prev) == reinterpret_cast<std::uint8_t*>(b)) {
    prev->bytes += b->bytes;
    prev->next = b->next;
  }
}

std::uint32_t FreeList::largestFree() const {
  std::uint32_t best = 0;
  for (Block* b = free_; b; b = b->next) {
    // Each free block is longer than its header, so the subtraction cannot wrap.
    if (b->bytes - kHeader > best) best = b->bytes - kHeader;
  }
  return best;
}

std::uint32_t FreeList::totalFree() const {
  std::uint32_t sum = 0;
  for (Block* b = free_; b; b = b->next) sum += b->bytes - kHeader;
  return sum;
}

}  // namespace rt::dos
