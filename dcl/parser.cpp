/*
 * Finds the cheapest encoding of each prefix of the block in one forward pass, then follows back
 * links from the end to recover the tokens. Position i means that the first i bytes are encoded;
 * cost_ and from_ hold its best cost and the step that reached it. Steps only lead forward, so a
 * cost is final once the loop arrives there.
 */
#include "dcl/parser.h"

#include <algorithm>
#include <limits>

namespace dcl {

std::uint64_t Parser::parse(std::span<const std::uint8_t> block, const MatchTable& table,
                            const CostModel& costs, std::vector<Token>& path) {
  const std::size_t n = block.size();
  cost_.assign(n + 1, std::numeric_limits<std::uint32_t>::max());
  from_.resize(n + 1);
  cost_[0] = 0;
  std::uint32_t* const cost = cost_.data();
  std::uint32_t* const from =
      from_.data();  // how each position is reached: length | distance << 16

  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t here = cost[i];
    const std::uint32_t lit = here + costs.literal[block[i]];
    if (lit < cost[i + 1]) {
      cost[i + 1] = lit;
      from[i + 1] = 1;
    }
    // For pairs (3, 10) and (7, 200), distance 10 is tried for lengths 2 and 3, then 200 for 4 to
    // 7.
    unsigned covered = 1;  // lengths up to this are handled by earlier pairs
    for (const Match& m : table.at(i)) {
      // Distances rise along the frontier, so no later pair fits the window either.
      if (m.distance > costs.window) break;
      unsigned len = covered + 1;
      covered = m.length;
      // Length 2 has its own distance limit and prices, so the general loop starts at 3.
      if (len == 2) {
        if (m.distance <= kMaxShortDistance) {
          const std::uint32_t c = here + kCopyLengthCost[2] + costs.shortDistance[m.distance];
          if (c < cost[i + 2]) {
            cost[i + 2] = c;
            from[i + 2] = 2u | std::uint32_t{m.distance} << 16;
          }
        }
        len = 3;
      }
      // Branch-free so that the compiler can vectorise it: the range is often long.
      const std::uint32_t base = here + costs.distance[m.distance];
      const std::uint32_t tag = std::uint32_t{m.distance} << 16;
      std::uint32_t* const cAt = cost + i;
      std::uint32_t* const fAt = from + i;
      for (unsigned l = len; l <= m.length; ++l) {
        const std::uint32_t c = base + kCopyLengthCost[l];
        const bool better = c < cAt[l];
        cAt[l] = better ? c : cAt[l];
        fAt[l] = better ? (tag | l) : fAt[l];
      }
    }
  }

  path.clear();
  // The low half of a link is the step's length, so subtracting it lands where the previous token
  // ended. A literal's link is 1, which gives distance 0.
  for (std::size_t i = n; i > 0;) {
    const Token t{static_cast<std::uint16_t>(from[i] & 0xFFFF),
                  static_cast<std::uint16_t>(from[i] >> 16)};
    path.push_back(t);
    i -= t.length;
  }
  std::reverse(path.begin(), path.end());
  return cost[n];
}

}  // namespace dcl
