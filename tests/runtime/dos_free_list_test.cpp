// The DOS heap's free list, run natively over an array: placement, merging, and which pointers
// it takes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/dos/free_list.h"

namespace {

using rt::dos::FreeList;
constexpr std::uint32_t kH = FreeList::kHeader;

// The list works inside bytes, headers included, so bytes must come before list, and a copied
// Arena would have a list that still manages the old array.
struct Arena {
  alignas(16) std::uint8_t bytes[4096] = {};
  FreeList list{bytes, bytes + sizeof bytes};
};

TEST(DosFreeList, BlocksAreAlignedDisjointAndKnowTheirSize) {
  Arena a;
  std::vector<std::pair<std::uint8_t*, std::uint32_t>> blocks;
  for (std::uint32_t size : {1u, 7u, 8u, 9u, 100u, 3u, 64u}) {
    auto* p = static_cast<std::uint8_t*>(a.list.allocate(size));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
    EXPECT_GE(p, a.bytes + kH);
    EXPECT_LE(p + size, a.bytes + sizeof a.bytes);
    EXPECT_EQ(a.list.sizeOf(p), FreeList::Rounded(size));
    // Fills the whole rounded size, not just the request. If blocks overlapped, this would
    // overwrite a neighbour's header, and the sizes read again after the loop would show it.
    std::fill(p, p + FreeList::Rounded(size), std::uint8_t{0xEE});  // must not hit a neighbour
    blocks.push_back({p, size});
  }
  for (auto& [p, size] : blocks) EXPECT_EQ(a.list.sizeOf(p), FreeList::Rounded(size));
}

TEST(DosFreeList, FreedBlocksMergeBackWhateverTheOrder) {
  // Releasing the middle block last has to join free space on both sides at once; releasing it
  // first leaves it alone until a neighbour follows. The third block borders the unused tail and
  // must merge with that too.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {0, 2, 1}};
  for (const auto& order : orders) {
    Arena a;
    const std::uint32_t whole = a.list.largestFree();
    // An untouched range is one free block and costs a single header.
    EXPECT_EQ(whole, sizeof a.bytes - kH);
    void* p[3] = {a.list.allocate(100), a.list.allocate(200), a.list.allocate(300)};
    for (int i : order) a.list.release(p[i]);
    // Largest and total agree only when one block is left; a missed merge would lower both, as
    // each extra block keeps a header.
    EXPECT_EQ(a.list.largestFree(), whole);
    EXPECT_EQ(a.list.totalFree(), whole);
  }
}

TEST(DosFreeList, FirstFitReusesTheFirstHoleThatHoldsTheRequest) {
  Arena a;
  void* x = a.list.allocate(64);
  // y stays in use, so the hole at x cannot grow past 64 bytes. Taking 32 from it leaves at most
  // 32, less any new header, and the next 64 must come from elsewhere.
  void* y = a.list.allocate(16);
  void* z = a.list.allocate(64);
  ASSERT_TRUE(x && y && z);
  a.list.release(x);
  EXPECT_EQ(a.list.allocate(32), x);  // the hole at x, split
  EXPECT_NE(a.list.allocate(64), x);  // what is left of it is too small
}

TEST(DosFreeList, TheLargestFreeBlockCanBeAskedForAndNoMore) {
  Arena a;
  void* first = a.list.allocate(1000);
  ASSERT_NE(first, nullptr);
  std::uint32_t largest = a.list.largestFree();
  EXPECT_EQ(a.list.allocate(largest + 1), nullptr);
  void* all = a.list.allocate(largest);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(a.list.largestFree(), 0u);
  EXPECT_EQ(a.list.allocate(1), nullptr);
  a.list.release(all);
  EXPECT_EQ(a.list.largestFree(), largest);
}

TEST(DosFreeList, ARemainderTooSmallForABlockGoesWithTheRequest) {
  Arena a;
  std::uint32_t largest = a.list.largestFree();
  // The spare 8 bytes cannot form a block of their own, so they are counted neither in sizeOf(p)
  // nor in totalFree(). Releasing p has to bring them back, or each such request would lose 8
  // bytes for good.
  void* p = a.list.allocate(largest - 8);  // 8 bytes left over: less than a block
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(a.list.sizeOf(p), largest - 8);
  EXPECT_EQ(a.list.totalFree(), 0u);
  a.list.release(p);
  EXPECT_EQ(a.list.largestFree(), largest);
}

TEST(DosFreeList, TakesBackOnlyBlocksInUse) {
  Arena a;
  auto* p = static_cast<std::uint8_t*>(a.list.allocate(40));
  std::uint8_t outside[16] = {};
  EXPECT_EQ(a.list.sizeOf(nullptr), 0u);
  // p + 8 is as well aligned as a real block, so alignment alone cannot tell them apart; 0 is the
  // answer for a pointer that is not a block in use.
  EXPECT_EQ(a.list.sizeOf(p + 8), 0u);  // inside a block
  EXPECT_EQ(a.list.sizeOf(p + 1), 0u);
  EXPECT_EQ(a.list.sizeOf(outside + 8), 0u);
  EXPECT_EQ(a.list.sizeOf(a.bytes + 2048), 0u);  // free space
  EXPECT_EQ(a.list.sizeOf(p), 40u);
  a.list.release(p);
  // The memory is still in the range and the pointer was valid a moment ago, so the answer has to
  // depend on whether the block is in use.
  EXPECT_EQ(a.list.sizeOf(p), 0u);  // a second free
}

TEST(DosFreeList, AnEmptyOrTinyRangeHasNothingToGive) {
  // Room for one header and kH - 8 bytes after it, just short of a usable block; the list must
  // offer nothing rather than a block that runs past the end.
  alignas(16) std::uint8_t bytes[2 * kH - 8] = {};
  FreeList tiny(bytes, bytes + sizeof bytes);
  EXPECT_EQ(tiny.largestFree(), 0u);
  EXPECT_EQ(tiny.allocate(1), nullptr);
  FreeList none;
  EXPECT_EQ(none.allocate(1), nullptr);
}

}  // namespace
