#include "host/capture/port_trace.h"

#include <fmt/format.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "host/capture/broken_pipe.h"

namespace host {

namespace {

std::uint16_t ParsePort(std::string_view text, std::string_view whole) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || text.size() > 4 || ec != std::errc{} || end != text.data() + text.size())
    throw PortTraceError(fmt::format("'{}' is not a hex port 0 to ffff in '{}'", text, whole));
  return static_cast<std::uint16_t>(value);
}

}  // namespace

PortTraceRequest ParsePortTrace(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos)
    throw PortTraceError(fmt::format("'{}' is not PORTS:FILE (e.g. 3c0-3cf,3da:trace.txt)", text));
  PortTraceRequest request;
  request.path = std::string(text.substr(colon + 1));
  if (request.path.empty()) throw PortTraceError(fmt::format("no file named in '{}'", text));
  std::string_view list = text.substr(0, colon);
  if (list.empty()) throw PortTraceError(fmt::format("no ports named in '{}'", text));
  while (true) {
    std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    std::size_t dash = item.find('-');
    std::uint16_t first = ParsePort(item.substr(0, dash), text);
    std::uint16_t last =
        dash == std::string_view::npos ? first : ParsePort(item.substr(dash + 1), text);
    if (last < first)
      throw PortTraceError(fmt::format("the range '{}' ends before it begins", item));
    for (unsigned p = first; p <= last; ++p) request.ports.set(p);
    if (comma == std::string_view::npos) break;
    list = list.substr(comma + 1);
  }
  return request;
}

std::string PortTraceLine(pc::Nanos time, const pc::PortAccess& a) {
  auto seconds = time / pc::kNanosPerSecond;
  auto nanos = time % pc::kNanosPerSecond;
  if (a.word)
    return fmt::format("{}.{:09} {:<4} {:04x} {:04x}\n", seconds, nanos, a.write ? "outw" : "inw",
                       a.port, a.value);
  return fmt::format("{}.{:09} {:<4} {:04x} {:02x}\n", seconds, nanos, a.write ? "out" : "in",
                     a.port, a.value);
}

PortTrace::PortTrace(pc::Machine& machine, PortTraceRequest request)
    : machine_(machine),
      ports_(request.ports),
      out_(request.path),
      lineByLine_(::isatty(out_.fd()) == 1) {
  machine_.ports().setObserver([this](const pc::PortAccess& a) {
    // A word access shows when either of its bytes' ports is traced.
    if (!ports_[a.port] && !(a.word && ports_[static_cast<std::uint16_t>(a.port + 1)])) return;
    if (failed_) return;
    pending_ += PortTraceLine(machine_.now(), a);
    ++lines_;
    if (lineByLine_ || pending_.size() >= kChunk) writePending();
  });
  watching_ = true;
}

// In chunks, as the stream's buffer would write them, so that a pipe found closed on the way
// is told from the other errors without a cost for every line.
void PortTrace::writePending() {
  if (pending_.empty() || failed_) return;
  try {
    BrokenPipeAsError pipeWrites;
    out_.write(pending_);
    if (lineByLine_) std::fflush(out_.stream());  // a terminal is read as it comes
  } catch (const outfile::Error& e) {
    // Said when the trace is finished; the program is not the one to see it.
    failed_.emplace(e);
  }
  pending_.clear();
}

PortTrace::~PortTrace() {
  if (watching_) machine_.ports().setObserver({});
  // An unfinished trace in place may still flush on closing.
  BrokenPipeAsError pipeWrites;
  out_.discard();
}

void PortTrace::finish() {
  if (watching_) machine_.ports().setObserver({});
  watching_ = false;
  writePending();
  if (failed_) throw *failed_;
  BrokenPipeAsError pipeWrites;
  out_.commit();
}

}  // namespace host
