// 64-bit division, which GCC leaves to helper routines on a 32-bit target. The 32-bit libgcc
// holds them, but as 32-bit-mode code that cannot run in a 16-bit segment: these are ours.
// A divisor below 2^32 takes two hardware divisions; a larger one leaves a quotient below 2^32,
// found bit by bit.
#include <cstdint>

namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

// (high:low) / d with high < d: one DIVL.
u32 Div32(u32 high, u32 low, u32 d, u32& rem) {
  u32 q;
  asm("divl %4" : "=a"(q), "=d"(rem) : "a"(low), "d"(high), "rm"(d));
  return q;
}

u64 DivMod(u64 n, u64 d, u64* rem) {
  auto dHigh = static_cast<u32>(d >> 32);
  if (dHigh == 0) {
    auto d32 = static_cast<u32>(d);
    auto nHigh = static_cast<u32>(n >> 32);
    u32 r = 0;
    u32 qHigh = nHigh >= d32 ? Div32(0, nHigh, d32, r) : 0;
    if (nHigh < d32) r = nHigh;
    u32 qLow = Div32(r, static_cast<u32>(n), d32, r);
    if (rem) *rem = r;
    return u64{qHigh} << 32 | qLow;
  }
  // Shift-subtract: the quotient has at most 32 bits.
  int shift = 0;
  while (!(d & (u64{1} << 63)) && (d << 1) <= n) {
    d <<= 1;
    ++shift;
  }
  u64 q = 0;
  for (int i = 0; i <= shift; ++i) {
    q <<= 1;
    if (n >= d) {
      n -= d;
      q |= 1;
    }
    d >>= 1;
  }
  if (rem) *rem = n;
  return q;
}

u64 Magnitude(std::int64_t v) {
  return v < 0 ? u64{0} - static_cast<u64>(v) : static_cast<u64>(v);
}

}  // namespace

extern "C" {

u64 __udivdi3(u64 n, u64 d) {
  return DivMod(n, d, nullptr);
}
u64 __umoddi3(u64 n, u64 d) {
  u64 r;
  DivMod(n, d, &r);
  return r;
}
u64 __udivmoddi4(u64 n, u64 d, u64* rem) {
  return DivMod(n, d, rem);
}
std::int64_t __divdi3(std::int64_t n, std::int64_t d) {
  u64 q = DivMod(Magnitude(n), Magnitude(d), nullptr);
  return static_cast<std::int64_t>((n < 0) != (d < 0) ? u64{0} - q : q);
}
std::int64_t __moddi3(std::int64_t n, std::int64_t d) {
  u64 r;
  DivMod(Magnitude(n), Magnitude(d), &r);
  return static_cast<std::int64_t>(n < 0 ? u64{0} - r : r);
}
std::int64_t __divmoddi4(std::int64_t n, std::int64_t d, std::int64_t* rem) {
  std::int64_t q = __divdi3(n, d);
  if (rem) *rem = n - q * d;
  return q;
}

}  // extern "C"
