// Implode then explode gives back the input, in every literal coding and dictionary size,
// and the encoder respects the format's limits (checked by the reference decoder).
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "corpus.h"
#include "dcl/explode.h"
#include "dcl/implode.h"
#include "reference_decoder.h"

namespace {

using dcl::LiteralCoding;

enum class Kind { kRandom, kStructured };

// The second arguments are fixed, so a given kind and size is requested the same way in every
// case.
std::vector<std::uint8_t> MakeInput(Kind kind, std::size_t size) {
  return kind == Kind::kRandom ? dcl_corpus::RandomBytes(size, 99)
                               : dcl_corpus::Structured(size, 42);
}

dcl::ImplodeOptions Options(LiteralCoding coding, unsigned dict) {
  dcl::ImplodeOptions o;
  o.coding = coding;
  o.dictSize = dict;
  return o;
}

// Decodes the stream with ExplodeBuffer and, unless reference is false, with the bit-by-bit
// decoder too, which also checks the format's limits. Settings left open in opt are not compared
// with the result.
void CheckRoundTrip(const std::vector<std::uint8_t>& data, const dcl::ImplodeOptions& opt,
                    bool reference = true) {
  dcl::ImplodeInfo info;
  const auto stream = dcl::Implode(data, opt, &info);
  // A coding fixed by the caller must show up both in the reported info and in the first header
  // byte.
  if (opt.coding) {
    EXPECT_EQ(info.coding, *opt.coding);
    EXPECT_EQ(stream[0], static_cast<std::uint8_t>(*opt.coding));
  }
  // 0 means no size was asked for, so there is nothing to compare.
  if (opt.dictSize != 0) {
    EXPECT_EQ(info.dictSize, opt.dictSize);
    EXPECT_EQ(64u << stream[1], opt.dictSize);
  }
  dcl::Status status;
  const auto out = dcl::ExplodeBuffer(stream, &status);
  EXPECT_EQ(status, dcl::Status::kOk);
  EXPECT_TRUE(out == data) << "size " << data.size();
  if (reference) {
    const auto ref = dcl_test::DecodeReference(stream);
    EXPECT_TRUE(ref.ok) << ref.error;
    EXPECT_TRUE(ref.output == data);
  }
}

using Params = std::tuple<Kind, LiteralCoding, unsigned>;

}  // namespace

// Short parameter descriptions for test listings.
namespace dcl {
// GoogleTest finds PrintTo by the namespace of its argument, so this one has to be in dcl, and the
// one for Kind beside Kind.
inline void PrintTo(LiteralCoding c, std::ostream* os) {
  *os << (c == LiteralCoding::kBinary ? "binary" : "ascii");
}
}  // namespace dcl

namespace {

void PrintTo(Kind k, std::ostream* os) {
  *os << (k == Kind::kRandom ? "random" : "structured");
}

class RoundTrip : public testing::TestWithParam<Params> {};

// Covers empty input, sizes too small for much copying, and one byte either side of 4096, the
// largest dictionary.
TEST_P(RoundTrip, EdgeSizes) {
  const auto [kind, coding, dict] = GetParam();
  for (std::size_t size : {0, 1, 2, 3, 4095, 4096, 4097, 65536}) {
    SCOPED_TRACE(size);
    CheckRoundTrip(MakeInput(kind, size), Options(coding, dict));
  }
}

// 2 kinds, 2 codings and 3 sizes make 12 cases, with names such as RandomBinary1024.
INSTANTIATE_TEST_SUITE_P(
    All, RoundTrip,
    testing::Combine(testing::Values(Kind::kRandom, Kind::kStructured),
                     testing::Values(LiteralCoding::kBinary, LiteralCoding::kAscii),
                     testing::Values(1024u, 2048u, 4096u)),
    [](const testing::TestParamInfo<Params>& p) {
      return std::string(std::get<0>(p.param) == Kind::kRandom ? "Random" : "Structured") +
             (std::get<1>(p.param) == LiteralCoding::kBinary ? "Binary" : "Ascii") +
             std::to_string(std::get<2>(p.param));
    });

// Samples a few settings and skips the reference decoder, which does a map lookup for nearly every
// bit. The empty options leave coding and dictionary open.
TEST(RoundTripLarge, OneMebibyte) {
  constexpr std::size_t kSize = std::size_t{1} << 20;
  CheckRoundTrip(MakeInput(Kind::kStructured, kSize), Options(LiteralCoding::kBinary, 4096), false);
  CheckRoundTrip(MakeInput(Kind::kStructured, kSize), Options(LiteralCoding::kAscii, 1024), false);
  CheckRoundTrip(MakeInput(Kind::kRandom, kSize), {}, false);
  CheckRoundTrip(dcl_corpus::Text(kSize, 8), Options(LiteralCoding::kAscii, 2048), false);
}

TEST(RoundTripLarge, CorpusFilesAllSettings) {
  for (const auto& data : {dcl_corpus::PlanarImage(1), dcl_corpus::ModuleLike(2)}) {
    for (auto coding : {LiteralCoding::kBinary, LiteralCoding::kAscii}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) CheckRoundTrip(data, Options(coding, dict));
    }
  }
}

TEST(RoundTripLarge, BlockBoundaries) {
  // Small blocks: copies must not cross them, and the window carries over.
  dcl::ImplodeOptions opt;
  // 5000 divides 40000 evenly; 4096 does not divide 20000, so the second input does not end on a
  // block boundary.
  opt.blockSize = 5000;
  CheckRoundTrip(dcl_corpus::Structured(40000, 3), opt);
  opt.blockSize = 4096;
  CheckRoundTrip(std::vector<std::uint8_t>(20000, 'z'), opt);
}

// Reduced search settings may change the stream's size but never what it decodes to, so only the
// round trip is checked.
TEST(RoundTripLarge, FastSettings) {
  dcl::ImplodeOptions opt;
  opt.maxDepth = 4;
  opt.niceLength = 16;
  CheckRoundTrip(dcl_corpus::Structured(100000, 4), opt);
  CheckRoundTrip(dcl_corpus::Text(50000, 4), opt);
}

// Tries 2 codings with 3 dictionaries by hand. Only sizes are compared, so a tie may go to either
// setting.
TEST(Implode, AutoPicksTheSmallestOfAllSix) {
  for (const auto& data : {dcl_corpus::Text(20000, 1), dcl_corpus::PlanarImage(2),
                           dcl_corpus::RandomBytes(3000, 3), dcl_corpus::ModuleLike(4)}) {
    std::size_t smallest = SIZE_MAX;
    for (auto coding : {LiteralCoding::kBinary, LiteralCoding::kAscii}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        smallest = std::min(smallest, dcl::Implode(data, Options(coding, dict)).size());
      }
    }
    EXPECT_EQ(dcl::Implode(data).size(), smallest);
  }
  dcl::ImplodeInfo info;
  dcl::Implode(dcl_corpus::Text(20000, 1), {}, &info);
  EXPECT_EQ(info.coding, LiteralCoding::kAscii);
  // More than half of the coded literals take 12 or 13 bits, so evenly spread bytes are cheaper as
  // plain 8-bit ones.
  dcl::Implode(dcl_corpus::RandomBytes(20000, 1), {}, &info);
  EXPECT_EQ(info.coding, LiteralCoding::kBinary);
}

TEST(Implode, UsesTheFullFormat) {
  // 4096 random bytes twice: the second half can only be copied from exactly 4096 back, in
  // copies of the full 518.
  auto data = dcl_corpus::RandomBytes(4096, 5);
  data.insert(data.end(), data.begin(), data.end());
  const auto stream = dcl::Implode(data, Options(LiteralCoding::kBinary, 4096));
  const auto ref = dcl_test::DecodeReference(stream);
  ASSERT_TRUE(ref.ok) << ref.error;
  EXPECT_EQ(ref.maxDistance, 4096u);
  EXPECT_EQ(ref.maxLength, 518u);
  // A literal costs 9 bits, so the first half takes 4096 * 9 / 8 = 4608 bytes. The second needs 8
  // copies (7 * 518 + 470) of 30 bits each, or 30 bytes; header and end marker add 4, giving 4642
  // against a limit of 4648.
  EXPECT_LT(stream.size(), 4096u * 9 / 8 + 40);  // the second half costs a few bytes
  // Length-2 copies reach up to 256 back and no further.
  const auto text = dcl::Implode(dcl_corpus::Structured(200000, 9));
  const auto ref2 = dcl_test::DecodeReference(text);
  ASSERT_TRUE(ref2.ok) << ref2.error;
  EXPECT_LE(ref2.maxShortDistance, 256u);
  // Without this, a stream with no length-2 copies at all would pass the check above.
  EXPECT_GT(ref2.maxShortDistance, 0u);
}

TEST(Implode, EmptyInputIsHeaderAndEndMarker) {
  const auto stream = dcl::Implode({}, Options(LiteralCoding::kBinary, 1024));
  // Coding 0, then 4 for 64 << 4 = 1024. 0x01 is the copy flag followed by the seven zero bits of
  // length symbol 15, and 0xFF is its extra value: 264 + 255 = 519.
  EXPECT_EQ(stream, (std::vector<std::uint8_t>{0x00, 0x04, 0x01, 0xFF}));
}

// 3000 is not one of the three dictionary sizes, and it must be refused even when there is no data
// to encode.
TEST(Implode, RejectsBadDictionarySize) {
  dcl::ImplodeOptions opt;
  opt.dictSize = 3000;
  EXPECT_THROW(dcl::Implode({}, opt), std::invalid_argument);
}

}  // namespace
