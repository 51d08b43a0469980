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

struct Candidate {
  Candidate(LiteralCoding c, unsigned dict_bits)
      : coding(c), costs(c, dict_bits), writer(c, dict_bits, out) {}

  LiteralCoding coding;
  CostModel costs;
  std::vector<uint8_t> out;
  TokenWriter writer;
};

// Frontiers of every position of in[begin, end). Positions inside a match of at least
// `nice_length` that every candidate can reach (distance <= min_window) are not searched.
void FindMatches(MatchFinder& finder, size_t begin, size_t end, unsigned nice_length,
                 unsigned min_window, MatchTable& table) {
  table.offsets.clear();
  table.matches.clear();
  table.offsets.push_back(0);
  size_t skip_until = begin;
  for (size_t pos = begin; pos < end; ++pos) {
    if (pos < skip_until) {
      finder.Insert(pos);
    } else {
      const size_t first = table.matches.size();
      finder.Find(pos, end, table.matches);
      for (size_t k = table.matches.size(); k > first; --k) {
        const Match& m = table.matches[k - 1];
        if (m.distance <= min_window) {
          if (m.length >= nice_length) skip_until = pos + m.length;
          break;
        }
      }
    }
    table.offsets.push_back(static_cast<uint32_t>(table.matches.size()));
  }
}

}  // namespace

std::vector<uint8_t> Implode(std::span<const uint8_t> in, const ImplodeOptions& options,
                             ImplodeInfo* info) {
  std::vector<unsigned> dict_bits;
  if (options.dict_size == 0) {
    dict_bits = {4, 5, 6};
  } else if (const unsigned bits = DictBitsFromSize(options.dict_size); bits != 0) {
    dict_bits = {bits};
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
  unsigned min_window = kMaxWindow;
  for (LiteralCoding c : codings) {
    for (unsigned bits : dict_bits) {
      candidates.push_back(std::make_unique<Candidate>(c, bits));
      min_window = std::min(min_window, DictSizeFromBits(bits));
    }
  }

  if (in.size() >= (uint64_t{1} << 32) - 1) {
    throw std::invalid_argument("dcl: input of 4 GiB or more");
  }
  MatchFinder finder(in, MatchFinderConfig{std::max(1u, options.max_depth)});
  const unsigned nice_length = std::clamp(options.nice_length, 3u, kMaxCopy);
  const size_t block_size = std::max<size_t>(options.block_size, 1024);
  MatchTable table;
  Parser parser;
  std::vector<Token> path;
  for (size_t begin = 0; begin < in.size(); begin += block_size) {
    const size_t end = std::min(in.size(), begin + block_size);
    FindMatches(finder, begin, end, nice_length, min_window, table);
    const auto block = in.subspan(begin, end - begin);
    for (auto& cand : candidates) {
      parser.Parse(block, table, cand->costs, path);
      cand->writer.Write(block, path);
    }
  }

  Candidate* best = nullptr;
  for (auto& cand : candidates) {
    cand->writer.Finish();
    if (best == nullptr || cand->out.size() < best->out.size()) best = cand.get();
  }
  if (info != nullptr) {
    info->coding = best->coding;
    info->dict_size = best->costs.window;
  }
  return std::move(best->out);
}

}  // namespace dcl
