// The display core's hot paths on a 320x200 page, each with its cost relative to a plain memset
// or memcpy of the same number of picture bytes measured in the same run ("x_plain"), and the
// whole of headless scroll640 as virtual seconds per wall-clock second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "graphics/copies.h"
#include "graphics/drawing.h"
#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/screen_state.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

// This thread's processor time: what the machine's other work does not inflate.
double ThreadNanos() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr std::size_t kPageBytes = 320 * 200;

// Nanoseconds a plain memset (or memcpy) of `bytes` takes, best of many runs.
double PlainNanos(std::size_t bytes, bool copy) {
  std::vector<std::uint8_t> a(bytes), b(bytes, 1);
  double best = 1e18;
  for (int run = 0; run < 200; ++run) {
    double t0 = ThreadNanos();
    if (copy)
      std::memcpy(a.data(), b.data(), bytes);
    else
      std::memset(a.data(), run & 0xFF, bytes);
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
    best = std::min(best, ThreadNanos() - t0);
  }
  return best;
}

// Runs `op` in the benchmark loop and reports its time per iteration against the plain one.
template <typename Op>
void Measure(benchmark::State& state, std::size_t bytes, bool copy, Op op) {
  pc::Machine machine;
  rt::Session session(machine);
  ResetScreenState();
  SetModeX(320, 200);
  double plain = PlainNanos(bytes, copy);
  double t0 = ThreadNanos();
  for (auto _ : state) op();
  double each = (ThreadNanos() - t0) / static_cast<double>(state.iterations());
  state.counters["x_plain"] = each / plain;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ClearActivePage(benchmark::State& state) {
  Measure(state, kPageBytes, false, [] { ClearActivePage(); });
}
BENCHMARK(BM_ClearActivePage)->Unit(benchmark::kMicrosecond);

void BM_FillRectWholePage(benchmark::State& state) {
  Measure(state, kPageBytes, false, [] { FillRect(0, 0, 320, 200, 7); });
}
BENCHMARK(BM_FillRectWholePage)->Unit(benchmark::kMicrosecond);

void BM_CopyPage(benchmark::State& state) {
  Measure(state, kPageBytes, true, [] { CopyPage(1, 0); });
}
BENCHMARK(BM_CopyPage)->Unit(benchmark::kMicrosecond);

// Every pixel of the page, one call each.
void BM_PutPixelWholePage(benchmark::State& state) {
  Measure(state, kPageBytes, false, [] {
    for (std::uint16_t y = 0; y < 200; ++y)
      for (std::uint16_t x = 0; x < 320; ++x) PutPixel(x, y, static_cast<std::uint8_t>(x ^ y));
  });
}
BENCHMARK(BM_PutPixelWholePage)->Unit(benchmark::kMicrosecond);

// 200 diagonal lines of 320 pixels each: as many pixels as the page has.
void BM_DrawLineDiagonals(benchmark::State& state) {
  Measure(state, kPageBytes, false, [] {
    for (std::uint16_t y = 0; y < 200; ++y)
      DrawLine(0, y, 319, static_cast<std::uint16_t>(199 - y), static_cast<std::uint8_t>(y));
  });
}
BENCHMARK(BM_DrawLineDiagonals)->Unit(benchmark::kMicrosecond);

// 200 horizontal lines across the page.
void BM_DrawLineHorizontal(benchmark::State& state) {
  Measure(state, kPageBytes, false, [] {
    for (std::uint16_t y = 0; y < 200; ++y) DrawLine(0, y, 319, y, static_cast<std::uint8_t>(y));
  });
}
BENCHMARK(BM_DrawLineHorizontal)->Unit(benchmark::kMicrosecond);

double ChildrenCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Headless scroll640 without screenshots for 60 virtual seconds (it ends at the time limit):
// virtual seconds per wall-clock second, and per second of the program's own processor time
// (the figure that does not depend on what else the machine is doing).
void BM_Scroll640Headless60s(benchmark::State& state) {
  double wall = 0;
  double cpu0 = ChildrenCpuSeconds();
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto r = testsupport::RunProgram(SCROLL640_PATH, {"--headless", "--max-time", "60"});
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    if (r.status != 124) state.SkipWithError("scroll640 did not run to the time limit");
  }
  double runs = static_cast<double>(state.iterations());
  state.counters["virtual_x"] = 60.0 * runs / wall;
  state.counters["virtual_x_cpu"] = 60.0 * runs / (ChildrenCpuSeconds() - cpu0);
}
BENCHMARK(BM_Scroll640Headless60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
