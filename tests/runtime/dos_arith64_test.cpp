// The DOS runtime's 64-bit division helpers, run natively against the compiler's own division.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

extern "C" {
// A 32-bit GCC target calls these by name for 64-bit / and %, so names and signatures are fixed,
// and extern "C" keeps them unmangled. A 64-bit host divides in hardware, which makes n / d below
// an independent answer.
std::uint64_t __udivdi3(std::uint64_t, std::uint64_t);
std::uint64_t __umoddi3(std::uint64_t, std::uint64_t);
std::uint64_t __udivmoddi4(std::uint64_t, std::uint64_t, std::uint64_t*);
std::int64_t __divdi3(std::int64_t, std::int64_t);
std::int64_t __moddi3(std::int64_t, std::int64_t);
std::int64_t __divmoddi4(std::int64_t, std::int64_t, std::int64_t*);
}

namespace {

using u64 = std::uint64_t;

// Edges of each way through: divisors below, at and above 2^32, quotients of one bit and of 32.
std::vector<u64> Edges() {
  // 0 serves as a dividend only; the loops skip it as a divisor. All ones over 0xFFFFFFFF gives
  // 0x100000001, a quotient that itself needs more than 32 bits.
  return {0,
          1,
          2,
          3,
          7,
          0xFFFFFFFFu,
          0x100000000,
          0x100000001,
          0x1FFFFFFFF,
          0x123456789,
          0x8000000000000000,
          0xFFFFFFFFFFFFFFFF,
          0xFFFFFFFF00000000,
          0x7FFFFFFFFFFFFFFF,
          1000003,
          0xFFFF};
}

// Values of every bit length, from a fixed generator.
std::vector<u64> Spread() {
  std::vector<u64> v;
  u64 x = 0x9E3779B97F4A7C15;
  for (int i = 0; i < 2000; ++i) {
    x = x * 6364136223846793005u + 1442695040888963407u;
    // Shifts of 0 to 63 leave 64 down to 1 significant bits at most, so some values are 0.
    v.push_back(x >> (i % 64));
  }
  return v;
}

TEST(DosArith64, UnsignedQuotientsAndRemaindersMatch) {
  std::vector<u64> values = Edges();
  for (u64 s : Spread()) values.push_back(s);
  for (u64 n : values) {
    for (u64 d : Edges()) {
      if (d == 0) continue;
      ASSERT_EQ(__udivdi3(n, d), n / d) << n << " / " << d;
      ASSERT_EQ(__umoddi3(n, d), n % d) << n << " % " << d;
      u64 r = 0;
      ASSERT_EQ(__udivmoddi4(n, d, &r), n / d);
      ASSERT_EQ(r, n % d);
    }
  }
  std::vector<u64> spread = Spread();
  for (std::size_t i = 0; i + 1 < spread.size(); ++i) {
    // Neighbours differ by one shift, so n is mostly about a bit longer than d and the quotient
    // small, a case the fixed divisors seldom give. A zero neighbour becomes 1.
    u64 n = spread[i], d = spread[i + 1] ? spread[i + 1] : 1;
    ASSERT_EQ(__udivdi3(n, d), n / d) << n << " / " << d;
    ASSERT_EQ(__umoddi3(n, d), n % d) << n << " % " << d;
  }
}

TEST(DosArith64, SignedDivisionTruncatesTowardZero) {
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const std::vector<std::int64_t> values = {
      0,          1,           -1,           7,   -7,      1000003,
      -1000003,   0x123456789, -0x123456789, min, min + 1, -(min + 1),
      4294967296, -4294967296};
  for (std::int64_t n : values) {
    for (std::int64_t d : values) {
      // min / -1 would be 2^63, which does not fit; the native division used for comparison is
      // undefined there and traps on x86. Every other pair is checked for sign: -1000003 / 7 is
      // -142857 with remainder -4, where rounding down would give -142858 and 3.
      if (d == 0 || (n == min && d == -1)) continue;
      ASSERT_EQ(__divdi3(n, d), n / d) << n << " / " << d;
      ASSERT_EQ(__moddi3(n, d), n % d) << n << " % " << d;
      std::int64_t r = 0;
      ASSERT_EQ(__divmoddi4(n, d, &r), n / d);
      ASSERT_EQ(r, n % d);
    }
  }
}

}  // namespace
