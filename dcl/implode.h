// Implode: compression into DCL streams, for the tools.
//
// Matches are found with binary trees over the whole window and the tokens are chosen by an
// optimal parse under the format's exact bit costs. By default every literal coding and
// dictionary size is tried and the smallest stream kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// Implode for an input of any length that comes in pieces, in bounded memory (one block and the
// window before it): one literal coding and dictionary size, chosen beforehand. The stream is
// the one Implode makes with the same options, as long as maxDepth cuts no search short.
class ImplodeStream {
 public:
  // Takes each piece of the stream as it is made; the bytes are valid during the call only.
  using Sink = std::function<void(std::span<const std::uint8_t> bytes)>;

  // `options` must name the coding and the dictionary size; std::invalid_argument otherwise.
  ImplodeStream(const ImplodeOptions& options, Sink sink);
  ~ImplodeStream();
  ImplodeStream(const ImplodeStream&) = delete;
  ImplodeStream& operator=(const ImplodeStream&) = delete;

  // Compresses whole blocks as they fill; the rest waits for more input or finish().
  void write(std::span<const std::uint8_t> data);
  // The last block, the end marker and the padding.
  void finish();

  std::uint64_t inBytes() const { return inBytes_; }
  std::uint64_t outBytes() const { return outBytes_; }

 private:
  struct State;
  void encodeBlock(std::size_t end);
  void deliver();

  std::unique_ptr<State> state_;
  Sink sink_;
  std::uint64_t inBytes_ = 0;
  std::uint64_t outBytes_ = 0;
};

}  // namespace dcl
