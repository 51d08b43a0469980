// One reading of seconds of virtual time for --keys, --script, --screenshot and --max-time.
#include "host/run/virtual_seconds.h"

#include <gtest/gtest.h>

namespace {

TEST(VirtualSeconds, DecimalSecondsUpToADayAreReadExactly) {
  struct Case {
    const char* text;
    std::optional<pc::Nanos> nanos;
  };
  // std::nullopt marks refused text, so "0", a valid time, stays distinct from "". Digits past the
  // ninth decimal are cut, not rounded: 0.0000000019 gives 1, not 2. The limit of 86400 is itself
  // accepted, and one nanosecond more is refused.
  const Case cases[] = {
      {"0", 0},
      {"2.5", 2'500'000'000},
      {".25", 250'000'000},
      {"3.", 3'000'000'000},
      {"0.000000001", 1},
      {"0.0000000019", 1},  // past nanoseconds: dropped
      {"86400", 86'400'000'000'000},
      {"86400.000000001", std::nullopt},
      {"86401", std::nullopt},
      {"1e10", std::nullopt},
      {"1e300", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(host::ParseVirtualSeconds(c.text), c.nanos) << c.text;
}

// The message spells out the same 0 to 86400 range that the parsing cases check, so a changed
// limit has to change both.
TEST(VirtualSeconds, TheRefusalSaysWhatIsAllowed) {
  EXPECT_EQ(host::NotVirtualSeconds("nan"),
            "'nan' is not a time in seconds (0 to 86400, decimals allowed)");
}

}  // namespace
