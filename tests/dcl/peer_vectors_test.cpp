// Streams written by an independent implementation (StormLib's implode) decode exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dcl/explode.h"
#include "reference_decoder.h"
#include "support/temp_dir.h"
#include "test_files.h"

namespace {

using dcl_test::ManifestRow;

class PeerVector : public testing::TestWithParam<ManifestRow> {};

TEST_P(PeerVector, DecodesToOriginal) {
  const ManifestRow& row = GetParam();
  const std::string streamFile = dcl_test::TestDataDir() + "/" + row.file;
  const std::string originalFile = dcl_test::TestDataDir() + "/" + row.original;
  ASSERT_TRUE(std::filesystem::is_regular_file(streamFile)) << streamFile;
  ASSERT_TRUE(std::filesystem::is_regular_file(originalFile)) << originalFile;
  const std::vector<std::uint8_t> stream = testsupport::ReadBytes(streamFile);
  const std::vector<std::uint8_t> original = testsupport::ReadBytes(originalFile);
  // Sizes are compared first, so test data out of step with the manifest stops the case before any
  // decoding result is judged.
  ASSERT_EQ(stream.size(), row.compressedSize);
  ASSERT_EQ(original.size(), row.originalSize);
  ASSERT_GE(stream.size(), 2u);
  EXPECT_EQ(stream[0], row.literalMode);
  // The second header byte is a shift count: 5 means 64 << 5 = 2048.
  EXPECT_EQ(64u << stream[1], row.dictSize);

  dcl::Status status;
  const auto out = dcl::ExplodeBuffer(stream, &status);
  EXPECT_EQ(status, dcl::Status::kOk);
  // Compared inside EXPECT_TRUE so that a mismatch reports two sizes instead of printing both
  // vectors.
  EXPECT_TRUE(out == original) << "decoded " << out.size() << " bytes, want " << original.size();

  // The slow reference decoder agrees, and the peer respected the format's limits.
  const auto ref = dcl_test::DecodeReference(stream);
  EXPECT_TRUE(ref.ok) << ref.error;
  EXPECT_TRUE(ref.output == original);
}

// GoogleTest accepts only letters, digits and underscores here and needs unique names: files a-b
// and a.b would both become a_b and clash.
std::string RowName(const testing::TestParamInfo<ManifestRow>& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    // isalnum is undefined for negative char values, hence the cast.
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Manifest, PeerVector, testing::ValuesIn(dcl_test::ReadManifest()),
                         RowName);

// With no rows the suite above has no cases and would decode nothing, so a short manifest has to
// fail here.
TEST(PeerVectors, ManifestIsPresent) {
  EXPECT_GE(dcl_test::ReadManifest().size(), 36u)
      << "peer vectors not found in " << dcl_test::TestDataDir()
      << " (configure with -DTOOLKIT_TESTDATA_DIR=/path/to/shared/testdata)";
}

}  // namespace
