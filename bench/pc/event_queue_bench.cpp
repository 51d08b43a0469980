// The event queue with many events pending (a long input script): scheduling them, then
// cancelling all that are left at the end of a run, as the script's owner drops them.
#include <benchmark/benchmark.h>

#include <vector>

#include "pc/core/event_queue.h"

namespace {

void BM_ScheduleThenCancelAll(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    pc::EventQueue q;
    std::vector<pc::Registration> events;
    events.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      events.push_back(q.schedule(static_cast<pc::Nanos>(i % 80000), [](pc::Nanos) {}));
    events.clear();
    benchmark::DoNotOptimize(q.empty());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScheduleThenCancelAll)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

// A device's own traffic with a script's events pending: one event scheduled and cancelled
// again and again while `range` others wait.
void BM_RescheduleBesidePending(benchmark::State& state) {
  pc::EventQueue q;
  std::vector<pc::Registration> pending;
  for (int i = 0; i < state.range(0); ++i)
    pending.push_back(q.schedule(1000000 + i, [](pc::Nanos) {}));
  pc::Registration device;
  pc::Nanos t = 0;
  for (auto _ : state) device = q.schedule(++t % 1000, [](pc::Nanos) {});
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RescheduleBesidePending)->RangeMultiplier(16)->Range(1, 1 << 16)->Complexity();

}  // namespace

BENCHMARK_MAIN();
