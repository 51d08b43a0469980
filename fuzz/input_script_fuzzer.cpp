// The --keys list and --script file parsers on any text: events or a ScriptError, nothing else;
// every event at a time of at most a day.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/dos_sandbox.h"
#include "host/input/input_script.h"

namespace {

void CheckEvents(const std::vector<host::ScriptEvent>& events) {
  for (const host::ScriptEvent& e : events)
    fuzz::Require(e.time >= 0 && e.time <= 86401 * pc::kNanosPerSecond, "event time");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    CheckEvents(host::ParseKeyList(text));
  } catch (const host::ScriptError&) {
  }
  try {
    std::istringstream in(text);
    CheckEvents(host::ParseScript(in, "fuzz.txt"));
  } catch (const host::ScriptError&) {
  }
  return 0;
}
