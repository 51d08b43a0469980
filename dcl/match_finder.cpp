#include "dcl/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dcl {
namespace {

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Length of the common prefix of a and b, at most `limit`.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t len = 0;
  while (len + 8 <= limit) {
    const uint64_t diff = Load64(a + len) ^ Load64(b + len);
    if (diff != 0) return len + static_cast<size_t>(std::countr_zero(diff) >> 3);
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

}  // namespace

MatchFinder::MatchFinder(std::span<const uint8_t> data, MatchFinderConfig config)
    : data_(data), config_(config), head_(size_t{1} << 16, kEmpty), son_(2 * kCycle, kEmpty) {}

void MatchFinder::Walk(size_t pos, size_t end, std::vector<Match>* out) {
  const size_t avail = data_.size() - pos;
  if (avail < 2) return;  // no 2-byte prefix: never in a tree, never matched
  const uint8_t* const base = data_.data();
  const uint8_t* const cur = base + pos;
  // Nodes are compared over up to 518 bytes (less at the end of the data). A node equal to the
  // current position over that many bytes is replaced by it: any later search would find the
  // same lengths, nearer.
  const size_t tree_limit = std::min<size_t>(kMaxCopy, avail);
  const size_t report_limit = std::min<size_t>(kMaxCopy, end > pos ? end - pos : 0);

  uint32_t& head = head_[cur[0] | cur[1] << 8];
  uint32_t cand = head;
  head = static_cast<uint32_t>(pos);
  uint32_t* smaller = &son_[2 * (pos % kCycle)];      // where the next smaller node goes
  uint32_t* greater = &son_[2 * (pos % kCycle) + 1];  // where the next greater node goes
  size_t len_smaller = 0, len_greater = 0;  // common prefix with the bounds on each side
  size_t best = 1;
  unsigned depth = config_.max_depth;
  for (;;) {
    if (cand == kEmpty || pos - cand > kMaxWindow || depth-- == 0) {
      *smaller = *greater = kEmpty;
      return;
    }
    uint32_t* const pair = &son_[2 * (cand % kCycle)];
    const uint8_t* const pb = base + cand;
    size_t len = std::min(len_smaller, len_greater);
    len += MatchLength(pb + len, cur + len, tree_limit - len);
    if (out != nullptr) {
      const size_t reported = std::min(len, report_limit);
      if (reported > best) {
        best = reported;
        out->push_back(Match{static_cast<uint16_t>(reported), static_cast<uint16_t>(pos - cand)});
      }
    }
    if (len == tree_limit) {
      *smaller = pair[0];
      *greater = pair[1];
      return;
    }
    if (pb[len] < cur[len]) {
      *smaller = cand;
      smaller = pair + 1;
      cand = *smaller;
      len_smaller = len;
    } else {
      *greater = cand;
      greater = pair;
      cand = *greater;
      len_greater = len;
    }
  }
}

}  // namespace dcl
