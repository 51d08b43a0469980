/*
 * Hands out aligned heap memory and remembers areas by owner, filling the table from the front so
 * that the first empty slot means a new owner.
 */
#include "runtime/session.h"

#include "runtime/heap.h"
#include "runtime/system.h"

namespace rt {

Session& Session::Current() {
  static Session session;
  return session;
}

std::uint8_t* Session::allocateStatic(std::uint32_t size, std::uint32_t align) {
  if (align == 0) align = 1;
  // The spare align - 1 bytes leave room to move up to the boundary.
  std::uint8_t* block = GetMem(size + align - 1);
  auto at = reinterpret_cast<std::uintptr_t>(block);
  return block + (align - at % align) % align;
}

std::uint8_t* Session::staticArea(const void* owner, std::uint32_t size, std::uint32_t align) {
  for (int i = 0; i < kAreas; ++i) {
    if (owners_[i] == owner) return areas_[i];
    if (!owners_[i]) {
      owners_[i] = owner;
      areas_[i] = allocateStatic(size, align);
      return areas_[i];
    }
  }
  RunError(203);
}

}  // namespace rt
