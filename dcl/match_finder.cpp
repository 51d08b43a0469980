#include "dcl/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dcl {
namespace {

uint32_t Hash3(const uint8_t* p) {
  const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  return (v * 2654435761u) >> (32 - 16);
}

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
    : data_(data),
      config_(config),
      head3_(size_t{1} << kHashBits, -1),
      head2_(size_t{1} << 16, -1),
      prev_(kMaxWindow, -1) {}

void MatchFinder::Insert(size_t pos) {
  const uint8_t* p = data_.data() + pos;
  const size_t n = data_.size();
  if (pos + 2 <= n) head2_[p[0] | p[1] << 8] = static_cast<int64_t>(pos);
  if (pos + 3 <= n) {
    const uint32_t h = Hash3(p);
    prev_[pos & kChainMask] = head3_[h];
    head3_[h] = static_cast<int64_t>(pos);
  }
}

void MatchFinder::Find(size_t pos, size_t end, std::vector<Match>& out) {
  const size_t limit = std::min<size_t>(kMaxCopy, end - pos);
  const uint8_t* cur = data_.data() + pos;
  const auto ipos = static_cast<int64_t>(pos);
  size_t best = 2;
  if (limit >= 2) {
    const int64_t p2 = head2_[cur[0] | cur[1] << 8];
    if (p2 >= 0 && ipos - p2 <= static_cast<int64_t>(kMaxShortDistance)) {
      out.push_back(Match{2, static_cast<uint16_t>(ipos - p2)});
    }
  }
  if (limit >= 3) {
    int64_t cand = head3_[Hash3(cur)];
    unsigned steps = config_.max_chain;
    while (cand >= 0 && ipos - cand <= static_cast<int64_t>(kMaxWindow) && steps-- > 0) {
      const uint8_t* c = data_.data() + cand;
      if (c[best] == cur[best]) {
        const size_t len = MatchLength(c, cur, limit);
        if (len > best) {
          best = len;
          out.push_back(Match{static_cast<uint16_t>(len), static_cast<uint16_t>(ipos - cand)});
          if (len == limit) break;
        }
      }
      cand = prev_[static_cast<size_t>(cand) & kChainMask];
    }
  }
  Insert(pos);
}

}  // namespace dcl
