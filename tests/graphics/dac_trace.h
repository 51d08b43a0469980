#pragma once
// DAC writes as the palette routines make them: one chunk per write to the index port 3C8h,
// with the number of vertical retrace starts that had passed when it began.
#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/video/vga_timing.h"

namespace gfxtest {

struct DacChunk {
  int first = 0;
  std::int64_t retrace = 0;  // retrace starts since power-on when the chunk began
  std::vector<std::uint8_t> bytes;
};

// Retrace starts up to and including time t.
inline std::int64_t RetracesBy(pc::Nanos t) {
  auto beam = pc::vga_timing::BeamAt(t);
  return beam.frame + (beam.line >= pc::vga_timing::kRetraceStartLine ? 1 : 0);
}

class DacTrace {
 public:
  explicit DacTrace(pc::Machine& m) : machine_(m) {
    machine_.ports().setObserver([this](const pc::PortAccess& a) {
      if (!a.write) return;
      if (a.port == 0x3C8) {
        chunks.push_back({a.value, RetracesBy(machine_.now()), {}});
      } else if (a.port == 0x3C9 && !chunks.empty()) {
        chunks.back().bytes.push_back(static_cast<std::uint8_t>(a.value));
      }
    });
  }
  ~DacTrace() { machine_.ports().setObserver(nullptr); }
  DacTrace(const DacTrace&) = delete;
  DacTrace& operator=(const DacTrace&) = delete;

  std::vector<DacChunk> chunks;

 private:
  pc::Machine& machine_;
};

}  // namespace gfxtest
