/*
 * Compresses data into DCL streams, either whole in memory or piece by piece. Both ways run the
 * same steps on each block: FindMatches lists the matches of every position, the parser picks the
 * cheapest tokens under a candidate's costs, and the candidate's writer appends them to its
 * output. Implode searches once per block and shares the result among all its candidates, then
 * keeps the smallest stream. ImplodeStream has a single candidate and carries the last window of
 * input over from block to block, handing finished bytes to the sink as it goes.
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

// One setting being tried, with its own output. `out` must be declared before `writer`, whose
// constructor already writes the header into it. The writer goes on appending there, so a
// Candidate must stay at one address.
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
  table.offsets.push_back(0);
  std::size_t skipUntil = begin;
  for (std::size_t pos = begin; pos < end; ++pos) {
    if (pos < skipUntil) {
      finder.insert(pos);
    } else {
      const std::size_t first = table.matches.size();
      finder.find(pos, end, table.matches);
      // Matches rise in both length and distance, so the first one from the back within minWindow
      // is the longest all candidates can use. With minWindow 1024, niceLength 32 and matches (5,
      // 10), (40, 900), (60, 3000), the last is too far and the second makes the next 39 positions
      // go unsearched.
      for (std::size_t k = table.matches.size(); k > first; --k) {
        const Match& m = table.matches[k - 1];
        if (m.distance <= minWindow) {
          if (m.length >= niceLength) skipUntil = pos + m.length;
          break;
        }
      }
    }
    // Also pushed for skipped positions, which get an empty range, so that the table has one
    // offset more than the block has positions.
    table.offsets.push_back(static_cast<std::uint32_t>(table.matches.size()));
  }
}

unsigned CheckedDictBits(unsigned dictSize) {
  const unsigned bits = DictBitsFromSize(dictSize);
  if (bits == 0) throw std::invalid_argument("dcl: dictionary size must be 1024, 2048 or 4096");
  return bits;
}

}  // namespace

std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> in, const ImplodeOptions& options,
                                  ImplodeInfo* info) {
  std::vector<unsigned> dictBits;
  if (options.dictSize == 0) {
    dictBits = {4, 5, 6};
  } else {
    dictBits = {CheckedDictBits(options.dictSize)};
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
      candidates.push_back(std::make_unique<Candidate>(c, bits));
      minWindow = std::min(minWindow, DictSizeFromBits(bits));
    }
  }

  // Positions are kept in 32 bits, and the match finder uses the largest value to mean "no node".
  if (in.size() >= (std::uint64_t{1} << 32) - 1) {
    throw std::invalid_argument("dcl: input of 4 GiB or more");
  }
  // The finder spans the whole input, so copies can reach back into earlier blocks although none
  // runs past the end of its own.
  MatchFinder finder(in, MatchFinderConfig{std::max(1u, options.maxDepth)});
  const unsigned niceLength = std::clamp(options.niceLength, 3u, kMaxCopy);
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
    // A tie keeps the earlier candidate: binary before ASCII, then the smaller dictionary. Empty
    // input still gives a stream, with no tokens between header and end marker.
    if (best == nullptr || cand->out.size() < best->out.size()) best = cand.get();
  }
  if (info != nullptr) {
    info->coding = best->coding;
    info->dictSize = best->costs.window;
  }
  return std::move(best->out);
}

// The buffer holds up to a window of input already compressed (`history` bytes), then what is
// still to come. Each block starts the match finder afresh over the window and the block: the
// frontiers are exact whatever the trees were before, so the stream is Implode's.
struct ImplodeStream::State {
  State(const ImplodeOptions& o, LiteralCoding coding, unsigned dictBits)
      : options(o), candidate(coding, dictBits), finder({}, MatchFinderConfig{o.maxDepth}) {}

  ImplodeOptions options;
  Candidate candidate;
  MatchFinder finder;
  std::vector<std::uint8_t> buffer;
  std::size_t history = 0;
  MatchTable table;
  Parser parser;
  std::vector<Token> path;
};

ImplodeStream::ImplodeStream(const ImplodeOptions& options, Sink sink) : sink_(std::move(sink)) {
  if (!options.coding) throw std::invalid_argument("dcl: a stream needs its literal coding");
  ImplodeOptions o = options;
  o.blockSize = std::max<std::size_t>(options.blockSize, 1024);
  o.niceLength = std::clamp(options.niceLength, 3u, kMaxCopy);
  o.maxDepth = std::max(1u, options.maxDepth);
  state_ = std::make_unique<State>(o, *options.coding, CheckedDictBits(options.dictSize));
  // The block and the window before it, allocated once.
  state_->buffer.reserve(kMaxWindow + o.blockSize);
}

// Defined here because destroying the unique_ptr needs the complete State.
ImplodeStream::~ImplodeStream() = default;

void ImplodeStream::write(std::span<const std::uint8_t> data) {
  State& s = *state_;
  inBytes_ += data.size();
  while (!data.empty()) {
    // At least 1, since a block is encoded as soon as it is full and leaves just its history in
    // the buffer.
    const std::size_t room = s.history + s.options.blockSize - s.buffer.size();
    const std::size_t n = std::min(room, data.size());
    s.buffer.insert(s.buffer.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    data = data.subspan(n);
    if (s.buffer.size() == s.history + s.options.blockSize) encodeBlock(s.buffer.size());
  }
}

// To be called once, after the last write(). Without it the input still waiting in the buffer and
// the end marker are missing from the stream.
void ImplodeStream::finish() {
  State& s = *state_;
  if (s.buffer.size() > s.history) encodeBlock(s.buffer.size());
  s.candidate.writer.finish();
  deliver();
}

void ImplodeStream::encodeBlock(std::size_t end) {
  State& s = *state_;
  const std::span<const std::uint8_t> segment(s.buffer.data(), end);
  s.finder.reset(segment);
  // The reset emptied the trees, so the history is added again before the block is searched;
  // without it no copy could reach into earlier blocks.
  for (std::size_t pos = 0; pos < s.history; ++pos) s.finder.insert(pos);
  FindMatches(s.finder, s.history, end, s.options.niceLength, s.candidate.costs.window, s.table);
  const auto block = segment.subspan(s.history);
  s.parser.parse(block, s.table, s.candidate.costs, s.path);
  s.candidate.writer.write(block, s.path);
  deliver();
  // With blocks of 1024 the history grows to 1024, 2048, 3072 and 4096, then stays there. The
  // erase must follow the writer, as `block` points into the buffer.
  const std::size_t keep = std::min<std::size_t>(kMaxWindow, end);
  s.buffer.erase(s.buffer.begin(), s.buffer.begin() + static_cast<std::ptrdiff_t>(end - keep));
  s.history = keep;
}

// The bytes made so far go out; the bit writer keeps the bits of a byte not yet whole.
void ImplodeStream::deliver() {
  std::vector<std::uint8_t>& out = state_->candidate.out;
  if (out.empty()) return;
  outBytes_ += out.size();
  sink_(out);
  out.clear();
}

}  // namespace dcl
