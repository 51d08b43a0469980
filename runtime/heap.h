#pragma once
// The program heap: an arena in emulated memory with first-fit allocation in 8-byte units.
// A request that cannot be met ends the program with run-time error 203; freeing a block that
// was not allocated (or with another size) ends it with 204.
#include <cstdint>
#if !defined(TOOLKIT_DOS)
#include <map>
#endif
#include <source_location>

namespace rt {

#if !defined(TOOLKIT_DOS)  // DOS keeps its free list in the heap itself (runtime/dos/heap.cpp)
class Heap {
 public:
  Heap(std::uint8_t* memoryBase, std::uint32_t start, std::uint32_t end);

  // nullptr when it cannot be met; the run-time error is the caller's (GetMem's) business.
  std::uint8_t* tryAllocate(std::uint32_t size);
  bool release(const void* block, std::uint32_t size);

  std::uint32_t largestFree() const;
  std::uint32_t totalFree() const;
  std::size_t blocksInUse() const { return used_.size(); }

  static std::uint32_t Rounded(std::uint32_t size) { return (size + 7) & ~7u; }

 private:
  std::uint8_t* base_;
  std::map<std::uint32_t, std::uint32_t> free_;  // address -> size
  std::map<std::uint32_t, std::uint32_t> used_;
};
#endif

// The runtime's calls on the current session's heap.
std::uint8_t* GetMem(std::uint32_t size,
                     std::source_location where = std::source_location::current());
void FreeMem(const void* block, std::uint32_t size,
             std::source_location where = std::source_location::current());
std::uint32_t MaxAvail();
std::uint32_t MemAvail();

}  // namespace rt
