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
  Token* const from = from_.data();

  for (size_t i = 0; i < n; ++i) {
    const uint32_t here = cost[i];
    const uint32_t lit = here + costs.literal[block[i]];
    if (lit < cost[i + 1]) {
      cost[i + 1] = lit;
      from[i + 1] = Token{1, 0};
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
            from[i + 2] = Token{2, m.distance};
          }
        }
        len = 3;
      }
      const uint32_t base = here + costs.distance[m.distance];
      for (; len <= m.length; ++len) {
        const uint32_t c = base + kCopyLengthCost[len];
        if (c < cost[i + len]) {
          cost[i + len] = c;
          from[i + len] = Token{static_cast<uint16_t>(len), m.distance};
        }
      }
    }
  }

  path.clear();
  for (size_t i = n; i > 0; i -= from[i].length) path.push_back(from[i]);
  std::reverse(path.begin(), path.end());
  return cost[n];
}

}  // namespace dcl
