// The few C library calls that compiled C++ makes by itself (struct copies, the library's
// headers): memcpy, memmove, memset, memcmp, memchr, strlen, abs. The copies and fills use the
// string instructions with 32-bit addresses (ESI, EDI, ECX), which reach past 64 KiB in unreal
// mode. Built with -fno-builtin and without loop-to-call rewriting, so that none calls itself.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* dest, const void* src, std::size_t n) {
  void* d = dest;
  std::size_t dwords = n / 4, rest = n % 4;
  asm volatile(
      "addr32 rep movsl\n\t"
      "movl %3, %%ecx\n\t"
      "addr32 rep movsb"
      : "+D"(d), "+S"(src), "+c"(dwords)
      : "r"(rest)
      : "memory");
  return dest;
}

void* memmove(void* dest, const void* src, std::size_t n) {
  auto* d = static_cast<std::uint8_t*>(dest);
  const auto* s = static_cast<const std::uint8_t*>(src);
  if (d <= s || d >= s + n) return memcpy(dest, src, n);
  // Overlapping with the destination above: from the top down.
  d += n - 1;
  s += n - 1;
  asm volatile(
      "std\n\t"
      "addr32 rep movsb\n\t"
      "cld"
      : "+D"(d), "+S"(s), "+c"(n)
      :
      : "memory");
  return dest;
}

void* memset(void* dest, int value, std::size_t n) {
  void* d = dest;
  std::uint32_t v = static_cast<std::uint8_t>(value) * 0x01010101u;
  std::size_t dwords = n / 4, rest = n % 4;
  asm volatile(
      "addr32 rep stosl\n\t"
      "movl %3, %%ecx\n\t"
      "addr32 rep stosb"
      : "+D"(d), "+c"(dwords)
      : "a"(v), "r"(rest)
      : "memory");
  return dest;
}

int memcmp(const void* a, const void* b, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(a);
  const auto* q = static_cast<const std::uint8_t*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* s, int c, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(s);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == static_cast<std::uint8_t>(c)) return const_cast<std::uint8_t*>(p + i);
  }
  return nullptr;
}

std::size_t strlen(const char* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

int abs(int v) {
  return v < 0 ? -v : v;
}
long labs(long v) {
  return v < 0 ? -v : v;
}
long long llabs(long long v) {
  return v < 0 ? -v : v;
}

}  // extern "C"
