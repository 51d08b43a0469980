#include "host/run/rewound_input.h"

#include <gtest/gtest.h>

#include "host/input/input_script.h"

namespace {

using host::ParseKeyList;
using host::ScriptEvent;

std::vector<pc::Nanos> Times(const std::vector<ScriptEvent>& events) {
  std::vector<pc::Nanos> times;
  for (const ScriptEvent& e : events) times.push_back(e.time);
  return times;
}

// What reached the machine before the moment (the script's and the host's events alike, from
// the log), then the script from the moment on; the host's later input is gone.
TEST(RewoundInput, TheLogBeforeTheMomentThenTheScriptFromIt) {
  constexpr pc::Nanos kS = pc::kNanosPerSecond;
  const std::vector<ScriptEvent> script = ParseKeyList("1:a,3:b,5:c");
  host::InputLog log;
  // The script's events as played, with the host's between them.
  for (const char* keys : {"1:a", "2:x", "3:b", "4:y", "5:c", "5.5:z"})
    log.append(ParseKeyList(keys).front());
  struct Case {
    pc::Nanos to;
    std::vector<pc::Nanos> times;
    std::string keys;
  };
  const Case cases[] = {
      {0, {1 * kS, 3 * kS, 5 * kS}, "abc"},
      {1 * kS, {1 * kS, 3 * kS, 5 * kS}, "abc"},
      {1 * kS + 1, {1 * kS, 3 * kS, 5 * kS}, "abc"},
      {2 * kS + 1, {1 * kS, 2 * kS, 3 * kS, 5 * kS}, "axbc"},
      // An event at the moment itself is the new timeline's: the log's goes, the script's stays.
      {4 * kS, {1 * kS, 2 * kS, 3 * kS, 5 * kS}, "axbc"},
      {5 * kS, {1 * kS, 2 * kS, 3 * kS, 4 * kS, 5 * kS}, "axbyc"},
      {6 * kS, {1 * kS, 2 * kS, 3 * kS, 4 * kS, 5 * kS, 5 * kS + kS / 2}, "axbycz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::vector<ScriptEvent> input = host::RewoundInput(script, log, c.to);
    EXPECT_EQ(Times(input), c.times);
    std::string keys;
    for (const ScriptEvent& e : input) keys += static_cast<char>(e.key.ascii);
    EXPECT_EQ(keys, c.keys);
  }
}

}  // namespace
