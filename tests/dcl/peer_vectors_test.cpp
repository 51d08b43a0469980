// Streams written by an independent implementation (StormLib's implode) decode exactly.
#include <gtest/gtest.h>

#include "dcl/explode.h"
#include "reference_decoder.h"
#include "test_files.h"

namespace {

using dcl_test::ManifestRow;

class PeerVector : public testing::TestWithParam<ManifestRow> {};

TEST_P(PeerVector, DecodesToOriginal) {
  const ManifestRow& row = GetParam();
  std::vector<std::uint8_t> stream, original;
  ASSERT_TRUE(dcl_test::ReadFile(dcl_test::TestDataDir() + "/" + row.file, stream)) << row.file;
  ASSERT_TRUE(dcl_test::ReadFile(dcl_test::TestDataDir() + "/" + row.original, original));
  ASSERT_EQ(stream.size(), row.compressedSize);
  ASSERT_EQ(original.size(), row.originalSize);
  ASSERT_GE(stream.size(), 2u);
  EXPECT_EQ(stream[0], row.literalMode);
  EXPECT_EQ(64u << stream[1], row.dictSize);

  dcl::Status status;
  const auto out = dcl::ExplodeBuffer(stream, &status);
  EXPECT_EQ(status, dcl::Status::kOk);
  EXPECT_TRUE(out == original) << "decoded " << out.size() << " bytes, want " << original.size();

  // The slow reference decoder agrees, and the peer respected the format's limits.
  const auto ref = dcl_test::DecodeReference(stream);
  EXPECT_TRUE(ref.ok) << ref.error;
  EXPECT_TRUE(ref.output == original);
}

std::string RowName(const testing::TestParamInfo<ManifestRow>& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Manifest, PeerVector, testing::ValuesIn(dcl_test::ReadManifest()),
                         RowName);

TEST(PeerVectors, ManifestIsPresent) {
  EXPECT_GE(dcl_test::ReadManifest().size(), 36u)
      << "peer vectors not found in " << dcl_test::TestDataDir()
      << " (configure with -DTOOLKIT_TESTDATA_DIR=/path/to/shared/testdata)";
}

}  // namespace
