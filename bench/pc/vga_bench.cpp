// The VGA's hot paths: CPU writes through the A000h window, latch copies, retrace waits (where
// headless runs spend their time) and the scan-out when pictures are wanted.
#include <benchmark/benchmark.h>

#include "pc/machine.h"

namespace {

void Unchained(pc::Machine& m) {
  pc::Registers r;
  r.ax = 0x0013;
  m.interrupt(0x10, r);
  m.outw(0x3C4, 0x0604);
}

void BM_VideoWriteByte(benchmark::State& state) {
  pc::Machine m;
  Unchained(m);
  std::uint16_t offset = 0;
  for (auto _ : state) {
    m.videoWrite(offset, static_cast<std::uint8_t>(offset));
    ++offset;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VideoWriteByte);

void BM_LatchCopyByte(benchmark::State& state) {
  pc::Machine m;
  Unchained(m);
  m.outw(0x3CE, 0x0008);
  std::uint16_t offset = 0;
  for (auto _ : state) {
    m.videoRead(offset);
    m.videoWrite(static_cast<std::uint16_t>(offset + 16000), 0);
    ++offset;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LatchCopyByte);

// One second of virtual time spent waiting for retraces; the counter is virtual seconds run per
// wall-clock second. 0: no pictures; 1: pictures, all the same; 2: pictures of an unchained
// screen whose start moves at every retrace (scroll640), each scanned out anew.
void BM_RetraceWaitsPerVirtualSecond(benchmark::State& state) {
  pc::Machine m;
  const bool scrolling = state.range(0) == 2;
  if (scrolling) {
    Unchained(m);
    for (std::uint32_t a = 0; a < 0x10000; ++a)
      for (int p = 0; p < 4; ++p)
        m.vga().planes().setPlaneByte(p, a, static_cast<std::uint8_t>(a * 4 + p));
  }
  if (state.range(0) != 0) m.vga().setFrameSink([](const pc::Frame&) {});
  std::uint16_t start = 0;
  for (auto _ : state) {
    pc::Nanos end = m.now() + pc::kNanosPerSecond;
    while (m.now() < end) {
      while (m.in(0x3DA) & 8) {
      }
      while (!(m.in(0x3DA) & 8)) {
      }
      if (scrolling) {
        start = static_cast<std::uint16_t>(start + 81);
        m.outw(0x3D4, static_cast<std::uint16_t>((start & 0xFF00) | 0x0C));
        m.outw(0x3D4, static_cast<std::uint16_t>((start & 0xFF) << 8 | 0x0D));
      }
    }
  }
  state.counters["virtual_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RetraceWaitsPerVirtualSecond)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
