/*
 * Measures how fast the module player and the emulated sound card run together, as seconds of
 * music per second of wall-clock time. Each iteration builds a fresh machine and session, loads
 * the module and starts the player, then alternately advances virtual time and renders audio up to
 * it. The player is stopped and the clock restored before the module is freed.
 */
#include <benchmark/benchmark.h>

#include <filesystem>

#include "music/gus.h"
#include "music/module.h"
#include "music/player_state.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "timer/clock.h"

namespace {

// Discards the mixed output, as a headless run without a recording would not; the mixer still
// resamples every channel.
class NullSink : public pc::AudioSink {
 public:
  void writeAudio(std::span<const float> s) override { frames += s.size() / 2; }
  std::size_t frames = 0;
};

void DemoModuleThroughTheCard(benchmark::State& state) {
  const double seconds = static_cast<double>(state.range(0));
  std::filesystem::path asset = DEMO_MODULE_PATH;
  double rendered = 0;
  for (auto _ : state) {
    pc::Machine machine(pc::MachineConfig{.dosDirectory = asset.parent_path().string()});
    rt::Session session(machine);
    ModuleRecord* module = nullptr;
    if (LoadModule(asset.filename().string(), 0, module) != 0) {
      state.SkipWithError("demo module does not load");
      return;
    }
    std::uint16_t port = 0;
    GusDetect(port);
    SetClockRate(1000);
    PlayingModule = *module;
    GusStart(port);
    NullSink sink;
    pc::Registration sinkConnection = machine.audio().addSink(&sink);
    machine.audio().start(machine.now());
    pc::Nanos end = machine.now() + static_cast<pc::Nanos>(seconds * pc::kNanosPerSecond);
    // Moves in steps of 10 ms, 3000 of them for 30 s; min() keeps the last one from passing `end`.
    while (machine.now() < end) {
      machine.advanceTo(std::min(end, machine.now() + 10 * pc::kNanosPerMilli));
      machine.audio().renderUpTo(machine.now());
    }
    machine.audio().finish(machine.now());
    sinkConnection.release();
    GusStop();
    RestoreClock();
    FreeModule(module);
    rendered += seconds;
    benchmark::DoNotOptimize(sink.frames);
  }
  // kIsRate divides by wall-clock time because of UseRealTime(): 30 s rendered in 2 s shows as 15.
  state.counters["music_s_per_wall_s"] = benchmark::Counter(rendered, benchmark::Counter::kIsRate);
}
BENCHMARK(DemoModuleThroughTheCard)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
