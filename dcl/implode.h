// Implode: compression into DCL streams, for the tools.
//
// Matches are found with binary trees over the whole window and the tokens are chosen by an
// optimal parse under the format's exact bit costs. By default every literal coding and
// dictionary size is tried and the smallest stream kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dcl/format.h"

namespace dcl {

struct ImplodeOptions {
  // Literal coding; nullopt tries both and keeps the smaller stream.
  std::optional<LiteralCoding> coding;
  // 1024, 2048 or 4096; 0 tries all three and keeps the smallest stream.
  unsigned dictSize = 0;
  // Match-finder nodes visited per position at most (the default never cuts a search short;
  // small values trade ratio for speed).
  unsigned maxDepth = 2 * kMaxWindow;
  // A match at least this long is taken as it is, without searching the positions inside it.
  unsigned niceLength = kMaxCopy;
  // The input is parsed in blocks of this size (bounds memory; a copy never crosses blocks).
  std::size_t blockSize = std::size_t{256} << 10;
};

struct ImplodeInfo {
  LiteralCoding coding = LiteralCoding::kBinary;
  unsigned dictSize = 0;
};

// Compresses `in` into one stream. Throws std::invalid_argument for a bad dictSize or an
// input of 4 GiB or more.
std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> in,
                                  const ImplodeOptions& options = {}, ImplodeInfo* info = nullptr);

}  // namespace dcl
