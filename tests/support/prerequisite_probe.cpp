// Tests whose prerequisite is never there, for prerequisite_rule.cmake.
#include "support/prerequisites.h"

namespace {

TEST(PrerequisiteProbe, NeedsWhatIsNeverThere) {
  // The macro inside returns only from MissingPrerequisite, so the return here is what ends the
  // test body.
  return testsupport::MissingPrerequisite("the probe's prerequisite is never there");
}

class PrerequisiteProbeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::MissingPrerequisite("the fixture's prerequisite is never there");
  }
};

// GoogleTest leaves the body out after a skip or fatal failure in SetUp.
TEST_F(PrerequisiteProbeFixture, DoesNotRunWhenSetUpMissesOne) {
  ADD_FAILURE() << "the test ran without its prerequisite";
}

}  // namespace
