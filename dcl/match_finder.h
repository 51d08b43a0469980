// Match finder for implode: binary trees over the last 4096 positions (one tree per 2-byte
// prefix, as LZMA's "bt2"), ordered by the bytes that follow and heap-ordered by position.
//
// For a position it reports the "frontier" of matches: for every length L that can be copied,
// the nearest distance with a match of at least L bytes. Because a copy's cost never falls with
// distance, that nearest distance is the one worth sending. The search path from the root of a
// tree passes through the newest node of every run of suffixes sharing L bytes with the current
// one, so one walk down the tree finds the whole frontier exactly (unless maxDepth cuts it).
// The frontier is a list of (length, distance) pairs with both rising; pair m covers the lengths
// after pair m-1's up to its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dcl/format.h"

namespace dcl {

struct Match {
  std::uint16_t length;
  std::uint16_t distance;
};

struct MatchFinderConfig {
  // Nodes visited per position at most; the default never cuts a search short.
  unsigned maxDepth = 2 * kMaxWindow;
};

class MatchFinder {
 public:
  // `data` must be shorter than 4 GiB.
  MatchFinder(std::span<const std::uint8_t> data, MatchFinderConfig config);

  // Starts again over `data`, as a new finder would, keeping the memory.
  void reset(std::span<const std::uint8_t> data);

  // Appends the frontier at `pos` to `out`, with lengths limited to `end` - pos, and adds
  // `pos` to the trees. Positions must be visited in order, each exactly once by Find or Insert.
  void find(std::size_t pos, std::size_t end, std::vector<Match>& out) { walk(pos, end, &out); }
  // Adds `pos` to the trees without reporting matches (same work as Find).
  void insert(std::size_t pos) { walk(pos, pos, nullptr); }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  // Tree links for twice the window, so the slot of a node 4096 back is not the current one's.
  static constexpr std::size_t kCycle = 2 * kMaxWindow;

  void walk(std::size_t pos, std::size_t end, std::vector<Match>* out);

  std::span<const std::uint8_t> data_;
  MatchFinderConfig config_;
  std::vector<std::uint32_t> head_;  // root (newest position) of the tree of each 2-byte prefix
  std::vector<std::uint32_t> son_;   // [2 * (pos % kCycle)]: smaller child, [+1]: greater child
};

}  // namespace dcl
