// Match finder for implode: hash chains over the last 4096 positions.
//
// For a position it reports the "frontier" of matches: for every length L that can be copied,
// the nearest distance with a match of at least L bytes. Because a copy's cost never falls with
// distance, that nearest distance is the one worth sending. The frontier is a list of
// (length, distance) pairs with both rising; pair m covers the lengths after pair m-1's up to
// its own. A length-2 entry is only listed when it is within the 256 bytes a length-2 copy
// can reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dcl/format.h"

namespace dcl {

struct Match {
  uint16_t length;
  uint16_t distance;
};

struct MatchFinderConfig {
  // Candidates examined per position (4096 walks the whole window).
  unsigned max_chain = kMaxWindow;
};

class MatchFinder {
 public:
  MatchFinder(std::span<const uint8_t> data, MatchFinderConfig config);

  // Appends the frontier at `pos` to `out`, with lengths limited to `end` - pos, then
  // records `pos` for later searches. Positions must be visited in order, each exactly once
  // by Find or Insert.
  void Find(size_t pos, size_t end, std::vector<Match>& out);
  // Records `pos` without searching.
  void Insert(size_t pos);

 private:
  static constexpr size_t kHashBits = 16;
  static constexpr size_t kChainMask = kMaxWindow - 1;

  std::span<const uint8_t> data_;
  MatchFinderConfig config_;
  std::vector<int64_t> head3_;  // newest position of each 3-byte hash
  std::vector<int64_t> head2_;  // newest position of each 2-byte value
  std::vector<int64_t> prev_;   // chain links, indexed by position & kChainMask
};

}  // namespace dcl
