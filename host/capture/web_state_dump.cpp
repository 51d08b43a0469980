// The page writes no state dumps: their folders would stay inside the page, out of reach.
#include "host/capture/state_dump.h"

namespace host {

namespace {
constexpr const char* kRefused = "the page writes no state dumps";
}

StateDumpRequest ParseStateDump(std::string_view) {
  throw StateDumpError(kRefused);
}

StateDumps::StateDumps(pc::Machine& machine, std::vector<StateDumpRequest>, std::string)
    : machine_(machine) {
  throw StateDumpError(kRefused);
}

void StateDumps::atExit() {}

}  // namespace host
