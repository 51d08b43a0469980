// The page writes no port traces: a text file of a line per port access would stay inside the
// page (it offers only pictures and sound for download), and its console is no place for them.
#include "host/capture/port_trace.h"

namespace host {

namespace {
constexpr const char* kRefused = "the page writes no port traces";

[[noreturn]] std::string Refuse() {
  throw PortTraceError(kRefused);
}
}  // namespace

PortTraceRequest ParsePortTrace(std::string_view) {
  Refuse();
}

PortTrace::PortTrace(pc::Machine& machine, PortTraceRequest) : machine_(machine), out_(Refuse()) {}

PortTrace::~PortTrace() = default;

void PortTrace::finish() {}

}  // namespace host
