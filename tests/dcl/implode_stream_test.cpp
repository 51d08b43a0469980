// Implode over input that comes in pieces: the same stream as Implode's with the same setting,
// however the input is cut, across many blocks and the window carried between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus.h"
#include "dcl/explode.h"
#include "dcl/implode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dcl::LiteralCoding;

// Feeds `data` to a stream in pieces of `piece` bytes and collects what the sink receives. The
// sink may be called any number of times, so it appends.
Bytes Streamed(const Bytes& data, const dcl::ImplodeOptions& options, std::size_t piece) {
  Bytes out;
  dcl::ImplodeStream stream(options, [&](std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  });
  // The last piece is whatever remains: 3000 bytes in pieces of 777 end with one of 669. Empty
  // data makes no write at all, only the finish.
  for (std::size_t at = 0; at < data.size(); at += piece)
    stream.write(std::span(data).subspan(at, std::min(piece, data.size() - at)));
  stream.finish();
  // Checked after finish, when the whole stream has been handed to the sink.
  EXPECT_EQ(stream.inBytes(), data.size());
  EXPECT_EQ(stream.outBytes(), out.size());
  return out;
}

TEST(ImplodeStream, MakesImplodesStreamHoweverTheInputIsCut) {
  Bytes longRun(30000, 'z');
  Bytes repeats = dcl_corpus::Text(3000, 9);
  for (int i = 0; i < 6; ++i)
    repeats.insert(repeats.end(), repeats.begin(), repeats.begin() + 3000);
  struct Input {
    const char* what;
    Bytes data;
  };
  const Input inputs[] = {
      {"nothing", {}},
      {"one byte", {42}},
      {"text", dcl_corpus::Text(40000, 1)},
      {"structured", dcl_corpus::Structured(60000, 2)},
      {"noise", dcl_corpus::RandomBytes(20000, 3)},
      {"a long run", longRun},
      {"repeats a block apart", repeats},
      {"a module", dcl_corpus::ModuleLike(4)},
  };
  for (const Input& in : inputs) {
    for (LiteralCoding coding : {LiteralCoding::kBinary, LiteralCoding::kAscii}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        // The block size is varied too, since matches must carry over from block to block; the
        // largest holds any of the inputs of stated length in one block.
        for (std::size_t blockSize :
             {std::size_t{1024}, std::size_t{5000}, std::size_t{256} << 10}) {
          dcl::ImplodeOptions options;
          options.coding = coding;
          options.dictSize = dict;
          options.blockSize = blockSize;
          // The reference depends on the setting but not on the cutting, so it is made once for
          // all the piece sizes.
          const Bytes whole = dcl::Implode(in.data, options);
          for (std::size_t piece : {std::size_t{1}, std::size_t{777}, std::size_t{1} << 20}) {
            // Byte-by-byte writing is slow under so many settings, so it is kept to inputs of up
            // to 20000 bytes; the noise, at exactly 20000, still gets it.
            if (piece == 1 && in.data.size() > 20000) continue;
            SCOPED_TRACE(std::string(in.what) + ", coding " + std::to_string(int(coding)) +
                         ", dictionary " + std::to_string(dict) + ", blocks of " +
                         std::to_string(blockSize) + ", pieces of " + std::to_string(piece));
            const Bytes streamed = Streamed(in.data, options, piece);
            // ASSERT ends the test at the first difference, with the trace above naming the input
            // and setting.
            ASSERT_EQ(streamed, whole);
          }
        }
      }
    }
    // Equality above shows only that the two encoders agree; decoding shows that the stream gives
    // back the input. One setting per input is enough for this.
    dcl::Status status{};
    EXPECT_EQ(
        dcl::ExplodeBuffer(
            Streamed(in.data,
                     {.coding = LiteralCoding::kBinary, .dictSize = 4096, .blockSize = 1024}, 4096),
            &status),
        in.data)
        << in.what;
    EXPECT_EQ(status, dcl::Status::kOk) << in.what;
  }
}

// A stream has one setting, named beforehand.
TEST(ImplodeStream, NeedsTheSettingChosen) {
  // Default options leave the setting open, and the constructor itself must throw, before any
  // input is written.
  EXPECT_THROW(dcl::ImplodeStream({}, [](std::span<const std::uint8_t>) {}), std::invalid_argument);
  // Naming the coding alone is not enough: a dictionary size of 0 is refused too.
  EXPECT_THROW(dcl::ImplodeStream({.coding = LiteralCoding::kAscii, .dictSize = 0},
                                  [](std::span<const std::uint8_t>) {}),
               std::invalid_argument);
  // 3000 lies between the sizes used above, 2048 and 4096, and must be refused, not rounded.
  EXPECT_THROW(dcl::ImplodeStream({.coding = LiteralCoding::kAscii, .dictSize = 3000},
                                  [](std::span<const std::uint8_t>) {}),
               std::invalid_argument);
}

}  // namespace
