// The heap on DOS: the memory between the program's stack (or its far data) and the end of its
// memory block, with the emulated runtime's rules: first fit in 8-byte units, error 203 when a
// request cannot be met, 204 for a free of anything but a block handed out, with its size.
#include "runtime/heap.h"

#include <cstddef>
#include <new>

#include "runtime/dos/free_list.h"
#include "runtime/dos/start.h"
#include "runtime/system.h"

namespace rt {

namespace {
dos::FreeList g_heap;
}  // namespace

namespace dos {

void InitMemory(const std::uint8_t* imageEnd) {
  // PSP:0002h, the segment past the program's memory block.
  auto blockEnd = *reinterpret_cast<volatile std::uint16_t*>(
      FarPtr(static_cast<std::uint16_t>(g_base >> 4), 2));
  g_heap = FreeList(const_cast<std::uint8_t*>(imageEnd), Flat(std::uint32_t{blockEnd} * 16));
}

}  // namespace dos

std::uint8_t* GetMem(std::uint32_t size, std::source_location where) {
  if (size == 0) return nullptr;
  auto* p = static_cast<std::uint8_t*>(g_heap.allocate(size));
  if (!p) RunError(203, where);
  return p;
}

void FreeMem(const void* block, std::uint32_t size, std::source_location where) {
  if (size == 0 || g_heap.sizeOf(block) != dos::FreeList::Rounded(size)) RunError(204, where);
  g_heap.release(const_cast<void*>(block));
}

std::uint32_t MaxAvail() {
  return g_heap.largestFree();
}
std::uint32_t MemAvail() {
  return g_heap.totalFree();
}

}  // namespace rt

// The C++ library's allocations (std::function, std::vector, std::string) come from the same
// heap, with the same rule when it is full.
void* operator new(std::size_t size) {
  void* p = rt::g_heap.allocate(static_cast<std::uint32_t>(size));
  if (!p) rt::RunError(203);
  return p;
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  if (!p) return;
  if (rt::g_heap.sizeOf(p) == 0) rt::RunError(204);
  rt::g_heap.release(p);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}
