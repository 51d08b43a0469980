// Our encoder's streams decode in independent decoders (libstorm's explode, libdynamite),
// and libstorm's encoder's streams decode in ours. Skipped when the peer is not installed.
//
// Known limits of the peers (checked below rather than papered over):
//   - libstorm's explode rejects any stream of 4 bytes or less, so also the valid 4-byte
//     stream of an empty input (its own encoder writes exactly the same bytes);
//   - libdynamite implements literal coding 0 only and says "not implemented" for coding 1.
#include <gtest/gtest.h>

#include "corpus.h"
#include "dcl/explode.h"
#include "dcl/implode.h"
#include "peers.h"
#include "support/prerequisites.h"

namespace {

using dcl::LiteralCoding;

std::vector<std::vector<std::uint8_t>> Inputs() {
  auto doubled = dcl_corpus::RandomBytes(4096, 5);  // copies of 518 from exactly 4096 back
  doubled.insert(doubled.end(), doubled.begin(), doubled.end());
  return {{'a'},
          {'a', 'b', 'a', 'b'},
          std::vector<std::uint8_t>(100000, 0x41),
          dcl_corpus::Text(30000, 1),
          dcl_corpus::RandomBytes(5000, 2),
          dcl_corpus::Structured(300000, 3),
          dcl_corpus::PlanarImage(4),
          dcl_corpus::ModuleLike(5),
          doubled};
}

dcl::ImplodeOptions Options(LiteralCoding coding, unsigned dict) {
  dcl::ImplodeOptions o;
  o.coding = coding;
  o.dictSize = dict;
  return o;
}

TEST(PeerStorm, DecodesOurStreams) {
  if (!dcl_peers::HaveStorm())
    return testsupport::MissingPrerequisite("libstorm not found at configure time");
  for (const auto& data : Inputs()) {
    for (auto coding : {LiteralCoding::kBinary, LiteralCoding::kAscii}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        SCOPED_TRACE(testing::Message()
                     << data.size() << " bytes, coding " << int(coding) << ", dict " << dict);
        const auto stream = dcl::Implode(data, Options(coding, dict));
        const auto r = dcl_peers::StormExplode(stream);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out == data) << "libstorm decoded " << r.out.size() << " bytes";
      }
    }
  }
}

TEST(PeerStorm, EmptyInputStreamMatchesPeerAndPeerRejectsIt) {
  if (!dcl_peers::HaveStorm())
    return testsupport::MissingPrerequisite("libstorm not found at configure time");
  for (auto coding : {LiteralCoding::kBinary, LiteralCoding::kAscii}) {
    for (unsigned dict : {1024u, 2048u, 4096u}) {
      const auto ours = dcl::Implode({}, Options(coding, dict));
      const auto theirs = dcl_peers::StormImplode({}, static_cast<unsigned>(coding), dict);
      EXPECT_EQ(ours, theirs);
      dcl::Status status;
      EXPECT_TRUE(dcl::ExplodeBuffer(ours, &status).empty());
      EXPECT_EQ(status, dcl::Status::kOk);
      // The peer's limit: it calls any stream of <= 4 bytes bad data (code 3).
      EXPECT_EQ(dcl_peers::StormExplode(ours).code, 3);
    }
  }
}

TEST(PeerStorm, OurExplodeDecodesPeerStreams) {
  if (!dcl_peers::HaveStorm())
    return testsupport::MissingPrerequisite("libstorm not found at configure time");
  for (const auto& data : Inputs()) {
    for (unsigned type : {0u, 1u}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        const auto stream = dcl_peers::StormImplode(data, type, dict);
        dcl::Status status;
        EXPECT_TRUE(dcl::ExplodeBuffer(stream, &status) == data);
        EXPECT_EQ(status, dcl::Status::kOk);
      }
    }
  }
}

TEST(PeerDynamite, DecodesOurBinaryStreams) {
  if (!dcl_peers::HaveDynamite())
    return testsupport::MissingPrerequisite("libdynamite not found at configure time");
  for (const auto& data : Inputs()) {
    for (unsigned dict : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(testing::Message() << data.size() << " bytes, dict " << dict);
      const auto stream = dcl::Implode(data, Options(LiteralCoding::kBinary, dict));
      const auto r = dcl_peers::DynamiteExplode(stream);
      EXPECT_EQ(r.code, 0);
      EXPECT_TRUE(r.out == data) << "libdynamite decoded " << r.out.size() << " bytes";
    }
  }
  // Empty input too (libdynamite has no size limit).
  const auto r =
      dcl_peers::DynamiteExplode(dcl::Implode({}, Options(LiteralCoding::kBinary, 4096)));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.empty());
}

TEST(PeerDynamite, DoesNotImplementCodedLiterals) {
  if (!dcl_peers::HaveDynamite())
    return testsupport::MissingPrerequisite("libdynamite not found at configure time");
  const auto stream = dcl::Implode(dcl_corpus::Text(1000, 1), Options(LiteralCoding::kAscii, 2048));
  EXPECT_EQ(dcl_peers::DynamiteExplode(stream).code, 1);  // DYNAMITE_NOT_IMPLEMENTED
}

}  // namespace
