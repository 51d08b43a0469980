#pragma once
// The DOS heap's bookkeeping over one range of memory, kept in the memory itself: first fit in
// 8-byte units, the free blocks in address order with neighbours merged, and a header on each
// block in use that tells a block handed out, and the size it was asked for, from anything
// else. No DOS in here, so the native tests run it over an array.
#include <cstdint>

namespace rt::dos {

class FreeList {
 public:
  // A block's bytes and a link or check word: 8 bytes on DOS (16 where pointers have 64 bits).
  static constexpr std::uint32_t kHeader = sizeof(void*) == 4 ? 8 : 16;

  FreeList() = default;
  // [start, end), both 8-byte aligned by the caller's choice or rounded here.
  FreeList(std::uint8_t* start, std::uint8_t* end);

  // nullptr when no free block holds `size` (0 counts as 1).
  void* allocate(std::uint32_t size);
  // The rounded size `block` was asked for, or 0 when it is not a block in use.
  std::uint32_t sizeOf(const void* block) const;
  // Gives back a block for which sizeOf is not 0.
  void release(void* block);

  std::uint32_t largestFree() const;  // the largest request that can be met
  std::uint32_t totalFree() const;    // what all free blocks could give, one request each

  static std::uint32_t Rounded(std::uint32_t size) { return (size + 7) & ~7u; }

 private:
  struct Block;
  std::uint8_t* start_ = nullptr;
  std::uint8_t* end_ = nullptr;
  Block* free_ = nullptr;
};

}  // namespace rt::dos
