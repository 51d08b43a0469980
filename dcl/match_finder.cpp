#include "dcl/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dcl {
namespace {

std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Length of the common prefix of a and b, at most `limit`.
std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t len = 0;
  while (len + 8 <= limit) {
    const std::uint64_t diff = Load64(a + len) ^ Load64(b + len);
    if (diff != 0) return len + static_cast<std::size_t>(std::countr_zero(diff) >> 3);
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

}  // namespace

MatchFinder::MatchFinder(std::span<const std::uint8_t> data, MatchFinderConfig config)
    : data_(data), config_(config), head_(std::size_t{1} << 16, kEmpty), son_(2 * kCycle, kEmpty) {}

// Only the roots need clearing: a node's links are written when it is added, before any walk
// can reach it.
void MatchFinder::reset(std::span<const std::uint8_t> data) {
  data_ = data;
  std::fill(head_.begin(), head_.end(), kEmpty);
}

void MatchFinder::walk(std::size_t pos, std::size_t end, std::vector<Match>* out) {
  const std::size_t avail = data_.size() - pos;
  if (avail < 2) return;  // no 2-byte prefix: never in a tree, never matched
  const std::uint8_t* const base = data_.data();
  const std::uint8_t* const cur = base + pos;
  // Nodes are compared over up to 518 bytes (less at the end of the data). A node equal to the
  // current position over that many bytes is replaced by it: any later search would find the
  // same lengths, nearer.
  const std::size_t treeLimit = std::min<std::size_t>(kMaxCopy, avail);
  const std::size_t reportLimit = std::min<std::size_t>(kMaxCopy, end > pos ? end - pos : 0);

  std::uint32_t& head = head_[cur[0] | cur[1] << 8];
  std::uint32_t cand = head;
  head = static_cast<std::uint32_t>(pos);
  std::uint32_t* smaller = &son_[2 * (pos % kCycle)];      // where the next smaller node goes
  std::uint32_t* greater = &son_[2 * (pos % kCycle) + 1];  // where the next greater node goes
  std::size_t lenSmaller = 0, lenGreater = 0;  // common prefix with the bounds on each side
  std::size_t best = 1;
  unsigned depth = config_.maxDepth;
  for (;;) {
    if (cand == kEmpty || pos - cand > kMaxWindow || depth-- == 0) {
      *smaller = *greater = kEmpty;
      return;
    }
    std::uint32_t* const pair = &son_[2 * (cand % kCycle)];
    const std::uint8_t* const pb = base + cand;
    std::size_t len = std::min(lenSmaller, lenGreater);
    len += MatchLength(pb + len, cur + len, treeLimit - len);
    if (out != nullptr) {
      const std::size_t reported = std::min(len, reportLimit);
      if (reported > best) {
        best = reported;
        out->push_back(
            Match{static_cast<std::uint16_t>(reported), static_cast<std::uint16_t>(pos - cand)});
      }
    }
    if (len == treeLimit) {
      *smaller = pair[0];
      *greater = pair[1];
      return;
    }
    if (pb[len] < cur[len]) {
      *smaller = cand;
      smaller = pair + 1;
      cand = *smaller;
      lenSmaller = len;
    } else {
      *greater = cand;
      greater = pair;
      cand = *greater;
      lenGreater = len;
    }
  }
}

}  // namespace dcl
