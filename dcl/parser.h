// Optimal parsing for implode: given the match frontier of every position of a block, finds
// the sequence of literals and copies with the fewest bits (a shortest path; the format's
// codes are fixed, so the costs are exact).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dcl/cost_model.h"
#include "dcl/match_finder.h"

namespace dcl {

struct Token {
  uint16_t length;    // 1 = literal, 2..518 = copy
  uint16_t distance;  // copies only
};

// The frontiers of one block: position i (relative to the block) has
// matches[offsets[i] .. offsets[i + 1]).
struct MatchTable {
  std::vector<uint32_t> offsets;
  std::vector<Match> matches;

  std::span<const Match> At(size_t i) const {
    return {matches.data() + offsets[i], matches.data() + offsets[i + 1]};
  }
};

class Parser {
 public:
  // Fills `path` with the cheapest tokens for `block` under `costs`; returns their bits.
  uint64_t Parse(std::span<const uint8_t> block, const MatchTable& table, const CostModel& costs,
                 std::vector<Token>& path);

 private:
  std::vector<uint32_t> cost_;  // scratch, reused between calls
  std::vector<uint32_t> from_;
};

}  // namespace dcl
