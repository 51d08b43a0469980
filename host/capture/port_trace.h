#pragma once
// `--trace-ports PORTS:FILE`: every access the program makes to the named ports, one line each
// with its virtual time, direction, port and value, written through an outfile::OutputFile.
// Uses the port bus's observer, which the direct paths report to as well; a run without a trace
// sets none and pays nothing.
#include <bitset>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "outfile/output_file.h"
#include "pc/machine.h"

namespace host {

struct PortTraceRequest {
  std::bitset<0x10000> ports;
  std::string path;
};

struct PortTraceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "3c0-3cf,3da:trace.txt" (hex ports, ranges inclusive); throws PortTraceError saying what is
// wrong.
PortTraceRequest ParsePortTrace(std::string_view text);

// One line of the trace: "12.345678901 out  3c9 3f", "in", "outw"/"inw" for a word access
// (four hex digits of value).
std::string PortTraceLine(pc::Nanos time, const pc::PortAccess& access);

class PortTrace {
 public:
  // Opens the file (throws outfile::Error) and starts watching the machine's ports.
  PortTrace(pc::Machine& machine, PortTraceRequest request);
  ~PortTrace();
  PortTrace(const PortTrace&) = delete;
  PortTrace& operator=(const PortTrace&) = delete;
  // Stops watching and completes the file; throws outfile::Error.
  void finish();
  std::uint64_t lines() const { return lines_; }

 private:
  void writePending();

  static constexpr std::size_t kChunk = 8192;

  pc::Machine& machine_;
  std::bitset<0x10000> ports_;
  outfile::OutputFile out_;
  // Lines not yet written; a terminal gets each as it comes.
  bool lineByLine_;
  std::string pending_;
  std::uint64_t lines_ = 0;
  bool watching_ = false;
  std::optional<outfile::Error> failed_;
};

}  // namespace host
