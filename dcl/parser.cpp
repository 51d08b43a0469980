#include "dcl/parser.h"

#include <algorithm>
#include <limits>

namespace dcl {

uint64_t Parser::Parse(std::span<const uint8_t> block, const MatchTable& table,
                       const CostModel& costs, std::vector<Token>& path) {
  const size_t n = block.size();
  cost_.assign(n + 1, std::numeric_limits<uint32_t>::max());
  from_.resize(n + 1);
  cost_[0] = 0;
  uint32_t* const cost = cost_.data();
  uint32_t* const from = from_.data();  // how each position is reached: length | distance << 16

  for (size_t i = 0; i < n; ++i) {
    const uint32_t here = cost[i];
    const uint32_t lit = here + costs.literal[block[i]];
    if (lit < cost[i + 1]) {
      cost[i + 1] = lit;
      from[i + 1] = 1;
    }
    unsigned covered = 1;  // lengths up to this are handled by earlier pairs
    for (const Match& m : table.At(i)) {
      if (m.distance > costs.window) break;
      unsigned len = covered + 1;
      covered = m.length;
      if (len == 2) {
        if (m.distance <= kMaxShortDistance) {
          const uint32_t c = here + kCopyLengthCost[2] + costs.short_distance[m.distance];
          if (c < cost[i + 2]) {
            cost[i + 2] = c;
            from[i + 2] = 2u | uint32_t{m.distance} << 16;
          }
        }
        len = 3;
      }
      // Branch-free so that the compiler can vectorise it: the range is often long.
      const uint32_t base = here + costs.distance[m.distance];
      const uint32_t tag = uint32_t{m.distance} << 16;
      uint32_t* const c_at = cost + i;
      uint32_t* const f_at = from + i;
      for (unsigned l = len; l <= m.length; ++l) {
        const uint32_t c = base + kCopyLengthCost[l];
        const bool better = c < c_at[l];
        c_at[l] = better ? c : c_at[l];
        f_at[l] = better ? (tag | l) : f_at[l];
      }
    }
  }

  path.clear();
  for (size_t i = n; i > 0;) {
    const Token t{static_cast<uint16_t>(from[i] & 0xFFFF), static_cast<uint16_t>(from[i] >> 16)};
    path.push_back(t);
    i -= t.length;
  }
  std::reverse(path.begin(), path.end());
  return cost[n];
}

}  // namespace dcl
