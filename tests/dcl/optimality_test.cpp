// Implode's parse is optimal: on small inputs its streams are exactly as short as a brute-force
// shortest path over every possible token (every distance checked by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "corpus.h"
#include "dcl/format.h"
#include "dcl/implode.h"

namespace {

using dcl::LiteralCoding;

unsigned LengthBits(unsigned len) {
  const unsigned sym = dcl::LengthSymbol(len);
  return dcl::kLengthCodeLengths[sym] + dcl::kLengthExtraBits[sym];
}

unsigned DistanceBits(unsigned d, unsigned j) {
  return dcl::kDistanceCodeLengths[(d - 1) >> j] + j;
}

// For every position and copy length, the nearest distance (up to 4096) with a match at least
// that long; 0 when there is none. Found by comparing every pair of positions.
std::vector<std::vector<std::uint16_t>> NearestDistances(const std::vector<std::uint8_t>& data) {
  const std::size_t n = data.size();
  std::vector<std::vector<std::uint16_t>> nearest(n,
                                                  std::vector<std::uint16_t>(dcl::kMaxCopy + 1, 0));
  std::vector<unsigned> covered(n, 1);
  std::vector<unsigned> lcp(n + 1, 0);
  for (std::size_t d = 1; d <= std::min<std::size_t>(n, dcl::kMaxWindow); ++d) {
    lcp[n] = 0;
    for (std::size_t i = n; i-- > d;) {
      lcp[i] = data[i] == data[i - d] ? std::min<unsigned>(dcl::kMaxCopy, 1 + lcp[i + 1]) : 0;
    }
    for (std::size_t i = d; i < n; ++i) {
      for (unsigned l = covered[i] + 1; l <= lcp[i]; ++l)
        nearest[i][l] = static_cast<std::uint16_t>(d);
      covered[i] = std::max(covered[i], lcp[i]);
    }
  }
  return nearest;
}

// Bytes of the shortest stream for `data` with this coding and dictionary.
std::size_t BruteForceSize(const std::vector<std::uint8_t>& data,
                           const std::vector<std::vector<std::uint16_t>>& nearest,
                           LiteralCoding coding, unsigned dictBits) {
  const std::size_t n = data.size();
  const unsigned window = 64u << dictBits;
  std::vector<std::uint64_t> cost(n + 1, std::numeric_limits<std::uint64_t>::max());
  cost[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned lit = coding == LiteralCoding::kBinary ? 8 : dcl::kLiteralCodeLengths[data[i]];
    cost[i + 1] = std::min(cost[i + 1], cost[i] + 1 + lit);
    for (unsigned l = 2; l <= dcl::kMaxCopy && i + l <= n; ++l) {
      const unsigned d = nearest[i][l];
      if (d == 0 || d > window) break;  // nearest distances only grow with the length
      if (l == 2 && d > 256) continue;
      const unsigned bits = 1 + LengthBits(l) + DistanceBits(d, l == 2 ? 2 : dictBits);
      cost[i + l] = std::min(cost[i + l], cost[i] + bits);
    }
  }
  const std::uint64_t bits = 16 + cost[n] + 1 + LengthBits(dcl::kEndMarkerLength);
  return static_cast<std::size_t>((bits + 7) / 8);
}

TEST(Optimality, MatchesBruteForce) {
  const std::vector<std::vector<std::uint8_t>> inputs = {
      dcl_corpus::Text(6000, 1), dcl_corpus::Structured(6000, 2), dcl_corpus::RandomBytes(600, 3),
      [] {  // small alphabet: many overlapping candidates
        auto v = dcl_corpus::RandomBytes(5000, 4);
        for (auto& b : v) b &= 3;
        return v;
      }()};
  for (const auto& data : inputs) {
    const auto nearest = NearestDistances(data);
    for (auto coding : {LiteralCoding::kBinary, LiteralCoding::kAscii}) {
      for (unsigned bits = 4; bits <= 6; ++bits) {
        dcl::ImplodeOptions opt;
        opt.coding = coding;
        opt.dictSize = 64u << bits;
        SCOPED_TRACE(testing::Message()
                     << data.size() << " bytes, coding " << int(coding) << ", dict bits " << bits);
        EXPECT_EQ(dcl::Implode(data, opt).size(), BruteForceSize(data, nearest, coding, bits));
      }
    }
  }
}

}  // namespace
