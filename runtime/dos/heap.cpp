// The heap on DOS: the memory between the program's stack and the end of its memory block,
// first fit in 8-byte units as in the emulated runtime. The free list lives in the free blocks
// themselves (address order, neighbours merged); each block in use starts with a header that
// lets FreeMem tell a block it handed out, and its size, from anything else.
#include "runtime/heap.h"

#include <cstddef>
#include <new>

#include "runtime/dos/start.h"
#include "runtime/system.h"

namespace rt {

namespace {

constexpr std::uint32_t kHeader = 8;
constexpr std::uint32_t kInUse = 1;
constexpr std::uint32_t kCheck = 0x4D5A1F3Bu;

struct FreeBlock {
  std::uint32_t bytes;
  FreeBlock* next;
};
struct UsedBlock {
  std::uint32_t bytes;  // with the header; bit 0 set while in use
  std::uint32_t check;  // the rounded size asked for, XOR kCheck
};
static_assert(sizeof(FreeBlock) == kHeader && sizeof(UsedBlock) == kHeader);

std::uint8_t* g_start = nullptr;
std::uint8_t* g_end = nullptr;
FreeBlock* g_free = nullptr;

std::uint32_t Rounded(std::uint32_t size) {
  return (size + 7) & ~7u;
}

void* Allocate(std::uint32_t size) {
  std::uint32_t want = Rounded(size) + kHeader;
  if (want < size) return nullptr;
  for (FreeBlock** link = &g_free; *link; link = &(*link)->next) {
    FreeBlock* b = *link;
    if (b->bytes < want) continue;
    std::uint32_t bytes = b->bytes;
    if (bytes - want >= 2 * kHeader) {
      auto* rest = reinterpret_cast<FreeBlock*>(reinterpret_cast<std::uint8_t*>(b) + want);
      rest->bytes = bytes - want;
      rest->next = b->next;
      *link = rest;
      bytes = want;
    } else {
      *link = b->next;
    }
    auto* u = reinterpret_cast<UsedBlock*>(b);
    u->bytes = bytes | kInUse;
    u->check = Rounded(size) ^ kCheck;
    return u + 1;
  }
  return nullptr;
}

// The header of a block handed out and not yet given back, or nullptr.
UsedBlock* HeaderOf(const void* block) {
  auto* p = static_cast<const std::uint8_t*>(block);
  if (!p || p < g_start + kHeader || p >= g_end || (p - g_start) % 8 != 0) return nullptr;
  auto* u = reinterpret_cast<UsedBlock*>(const_cast<std::uint8_t*>(p)) - 1;
  std::uint32_t bytes = u->bytes & ~kInUse;
  if (!(u->bytes & kInUse) || bytes % 8 != 0 || bytes > std::uint32_t(g_end - p) + kHeader ||
      (u->check ^ kCheck) + kHeader > bytes)
    return nullptr;
  return u;
}

void Release(UsedBlock* u) {
  auto* b = reinterpret_cast<FreeBlock*>(u);
  b->bytes = u->bytes & ~kInUse;
  FreeBlock** link = &g_free;
  FreeBlock* prev = nullptr;
  while (*link && *link < b) {
    prev = *link;
    link = &(*link)->next;
  }
  b->next = *link;
  *link = b;
  auto end = [](FreeBlock* f) { return reinterpret_cast<std::uint8_t*>(f) + f->bytes; };
  if (b->next && end(b) == reinterpret_cast<std::uint8_t*>(b->next)) {
    b->bytes += b->next->bytes;
    b->next = b->next->next;
  }
  if (prev && end(prev) == reinterpret_cast<std::uint8_t*>(b)) {
    prev->bytes += b->bytes;
    prev->next = b->next;
  }
}

}  // namespace

namespace dos {

void InitMemory(const std::uint8_t* imageEnd) {
  std::uint16_t blockEnd = *reinterpret_cast<volatile std::uint16_t*>(
      FarPtr(static_cast<std::uint16_t>(g_base >> 4), 2));
  g_start = const_cast<std::uint8_t*>(imageEnd);
  g_start += (16 - reinterpret_cast<std::uintptr_t>(g_start) % 16) % 16;
  g_end = Flat(std::uint32_t{blockEnd} * 16);
  g_free = nullptr;
  if (g_end - g_start >= 2 * static_cast<std::ptrdiff_t>(kHeader)) {
    g_free = reinterpret_cast<FreeBlock*>(g_start);
    g_free->bytes = static_cast<std::uint32_t>(g_end - g_start) & ~7u;
    g_free->next = nullptr;
  }
}

}  // namespace dos

std::uint8_t* GetMem(std::uint32_t size, std::source_location where) {
  if (size == 0) return nullptr;
  auto* p = static_cast<std::uint8_t*>(Allocate(size));
  if (!p) RunError(203, where);
  return p;
}

void FreeMem(const void* block, std::uint32_t size, std::source_location where) {
  UsedBlock* u = HeaderOf(block);
  if (!u || size == 0 || (u->check ^ kCheck) != Rounded(size)) RunError(204, where);
  Release(u);
}

std::uint32_t MaxAvail() {
  std::uint32_t best = 0;
  for (FreeBlock* b = g_free; b; b = b->next) {
    if (b->bytes - kHeader > best) best = b->bytes - kHeader;
  }
  return best;
}

std::uint32_t MemAvail() {
  std::uint32_t sum = 0;
  for (FreeBlock* b = g_free; b; b = b->next) sum += b->bytes - kHeader;
  return sum;
}

}  // namespace rt

// The C++ library's allocations (std::function, std::vector, std::string) come from the same
// heap, with the same rule when it is full.
void* operator new(std::size_t size) {
  void* p = rt::Allocate(size ? static_cast<std::uint32_t>(size) : 1);
  if (!p) rt::RunError(203);
  return p;
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  if (!p) return;
  rt::UsedBlock* u = rt::HeaderOf(p);
  if (!u) rt::RunError(204);
  rt::Release(u);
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
