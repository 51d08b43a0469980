#pragma once
// Tests that need something from outside (a peer library, game data, an X server) skip when it
// is missing, unless every test must run: with TOOLKIT_REQUIRE_ALL_TESTS=1 in the environment
// (test.sh sets it, after scripts/setup.sh has installed everything) a missing prerequisite
// fails the test instead, so that nothing is quietly left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace testsupport {

inline bool AllTestsRequired() {
  const char* value = std::getenv("TOOLKIT_REQUIRE_ALL_TESTS");
  return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

// Ends the test (or its SetUp) for a missing prerequisite:
//   if (!HaveIt()) return testsupport::MissingPrerequisite("it is not installed");
inline void MissingPrerequisite(const std::string& why) {
  if (AllTestsRequired()) GTEST_FAIL() << why << " (TOOLKIT_REQUIRE_ALL_TESTS is set)";
  GTEST_SKIP() << why;
}

}  // namespace testsupport
