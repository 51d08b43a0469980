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
  std::uint16_t length;    // 1 = literal, 2..518 = copy
  std::uint16_t distance;  // copies only
};

// The frontiers of one block: position i (relative to the block) has
// matches[offsets[i] .. offsets[i + 1]).
struct MatchTable {
  std::vector<std::uint32_t> offsets;
  std::vector<Match> matches;

  std::span<const Match> at(std::size_t i) const {
    return {matches.data() + offsets[i], matches.data() + offsets[i + 1]};
  }
};

class Parser {
 public:
  // Fills `path` with the cheapest tokens for `block` under `costs`; returns their bits.
  std::uint64_t parse(std::span<const std::uint8_t> block, const MatchTable& table,
                      const CostModel& costs, std::vector<Token>& path);

 private:
  std::vector<std::uint32_t> cost_;  // scratch, reused between calls
  std::vector<std::uint32_t> from_;
};

}  // namespace dcl
