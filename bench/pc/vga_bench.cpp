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
// wall-clock second.
void BM_RetraceWaitsPerVirtualSecond(benchmark::State& state) {
  pc::Machine m;
  bool pictures = state.range(0) != 0;
  if (pictures) m.vga().setFrameSink([](const pc::Frame&) {});
  for (auto _ : state) {
    pc::Nanos end = m.now() + pc::kNanosPerSecond;
    while (m.now() < end) {
      while (m.in(0x3DA) & 8) {
      }
      while (!(m.in(0x3DA) & 8)) {
      }
    }
  }
  state.counters["virtual_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RetraceWaitsPerVirtualSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
