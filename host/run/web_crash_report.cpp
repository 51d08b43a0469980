// The page has no signal for a crash: a fault in the module is a trap, which the browser
// reports with its own stack.
#include "host/run/crash_report.h"

namespace host {

void ReportCrashes(const std::string&) {}

}  // namespace host
