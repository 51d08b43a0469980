/*
 * Compresses the input once for each requested pairing of literal coding and dictionary size, and
 * returns the smallest stream. The input is taken block by block: matches are searched once per
 * block, then every candidate parses the same match table under its own costs and appends the
 * tokens to its own stream. The finder carries over between blocks, so blocks must be processed in
 * order.
 */
#include "dcl/implode.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "dcl/cost_model.h"
#include "dcl/match_finder.h"
#include "dcl/parser.h"
#include "dcl/token_writer.h"

namespace dcl {
namespace {

// `out` is declared before `writer`, so it is already constructed when the writer's constructor
// receives it.
struct Candidate {
  Candidate(LiteralCoding c, unsigned dictBits)
      : coding(c), costs(c, dictBits), writer(c, dictBits, out) {}

  LiteralCoding coding;
  CostModel costs;
  std::vector<std::uint8_t> out;
  TokenWriter writer;
};

// Frontiers of every position of in[begin, end). Positions inside a match of at least
// `niceLength` that every candidate can reach (distance <= minWindow) are not searched.
void FindMatches(MatchFinder& finder, std::size_t begin, std::size_t end, unsigned niceLength,
                 unsigned minWindow, MatchTable& table) {
  table.offsets.clear();
  table.matches.clear();
  // The matches of position begin + i are those from offsets[i] up to offsets[i + 1], so the table
  // ends with one offset more than there are positions.
  table.offsets.push_back(0);
  std::size_t skipUntil = begin;
  for (std::size_t pos = begin; pos < end; ++pos) {
    if (pos < skipUntil) {
      // A skipped position still enters the finder, so later positions can match it; its own range
      // in the table stays empty.
      finder.insert(pos);
    } else {
      const std::size_t first = table.matches.size();
      finder.find(pos, end, table.matches);
      // Matches are appended in order of rising length, so the backward scan stops at the longest
      // one within minWindow. With minWindow 1024, a 518-byte match at distance 3000 is passed
      // over and a shorter, nearer one decides.
      for (std::size_t k = table.matches.size(); k > first; --k) {
        const Match& m = table.matches[k - 1];
        if (m.distance <= minWindow) {
          if (m.length >= niceLength) skipUntil = pos + m.length;
          break;
        }
      }
    }
    table.offsets.push_back(static_cast<std::uint32_t>(table.matches.size()));
  }
}

}  // namespace

std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> in, const ImplodeOptions& options,
                                  ImplodeInfo* info) {
  std::vector<unsigned> dictBits;
  if (options.dictSize == 0) {
    dictBits = {4, 5, 6};
  } else if (const unsigned bits = DictBitsFromSize(options.dictSize); bits != 0) {
    dictBits = {bits};
  } else {
    throw std::invalid_argument("dcl: dictionary size must be 1024, 2048 or 4096");
  }
  std::vector<LiteralCoding> codings;
  if (options.coding) {
    codings = {*options.coding};
  } else {
    codings = {LiteralCoding::kBinary, LiteralCoding::kAscii};
  }

  std::vector<std::unique_ptr<Candidate>> candidates;
  unsigned minWindow = kMaxWindow;
  for (LiteralCoding c : codings) {
    for (unsigned bits : dictBits) {
      // Held by pointer so that a candidate, whose writer was built on its own `out`, does not
      // move when the vector grows.
      candidates.push_back(std::make_unique<Candidate>(c, bits));
      minWindow = std::min(minWindow, DictSizeFromBits(bits));
    }
  }

  // Positions and table offsets are kept in 32 bits.
  if (in.size() >= (std::uint64_t{1} << 32) - 1) {
    throw std::invalid_argument("dcl: input of 4 GiB or more");
  }
  // A depth of 0 would end each search before its first comparison.
  MatchFinder finder(in, MatchFinderConfig{std::max(1u, options.maxDepth)});
  const unsigned niceLength = std::clamp(options.niceLength, 3u, kMaxCopy);
  // The lower bound also keeps a block size of 0 from stalling the loop below.
  const std::size_t blockSize = std::max<std::size_t>(options.blockSize, 1024);
  MatchTable table;
  Parser parser;
  std::vector<Token> path;
  for (std::size_t begin = 0; begin < in.size(); begin += blockSize) {
    const std::size_t end = std::min(in.size(), begin + blockSize);
    FindMatches(finder, begin, end, niceLength, minWindow, table);
    const auto block = in.subspan(begin, end - begin);
    for (auto& cand : candidates) {
      parser.parse(block, table, cand->costs, path);
      cand->writer.write(block, path);
    }
  }

  Candidate* best = nullptr;
  for (auto& cand : candidates) {
    cand->writer.finish();
    // Sizes are compared only after finish(). On a tie the earlier candidate stays: plain literals
    // before coded ones, then the smaller dictionary.
    if (best == nullptr || cand->out.size() < best->out.size()) best = cand.get();
  }
  if (info != nullptr) {
    info->coding = best->coding;
    info->dictSize = best->costs.window;
  }
  // `best` is set even for empty input, since there is at least one coding and one size. Without
  // std::move the stream would be copied, as it is a member reached through a pointer.
  return std::move(best->out);
}

}  // namespace dcl
