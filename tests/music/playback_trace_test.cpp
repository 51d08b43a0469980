// The demo module's first orders traced tick by tick through each card's player and compared
// with the traces checked in under golden/, so that any change in playback shows as a diff.
//
// After an intended change, rewrite the traces and review their diff before committing:
//   UPDATE_PLAYBACK_TRACES=1 build/bin/music_tests --gtest_filter='PlaybackTrace.*'
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "music/gus.h"
#include "music/gus_sequencer.h"
#include "music/module.h"
#include "music/player_state.h"
#include "music/sb.h"
#include "outfile/output_file.h"
#include "pc/machine.h"
#include "pc/sound/gus_card.h"
#include "runtime/session.h"
#include "support/run_program.h"
#include "tests/music/sb_harness.h"
#include "timer/clock.h"
#include "tools/demo_song.h"
#include "tools/host_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Lines;

// Orders 0 to 4 use every effect of the demo but the closing jump, which the order sequence of
// DemoModule.PlaysOneToTwoMinutesThenJumpsBack covers. They take about 40 seconds.
constexpr int kTracedOrders = 5;
constexpr int kMostTicks = 4000;  // a sequencer that never gets there ends the trace

struct ChannelState {
  int period, volume, sample, position;
};

// One line per tick: order:row.tick (order and row of the last row step, ticks since it), then
// each channel's state.
std::string Line(int order, int row, int tick, const std::vector<ChannelState>& channels) {
  std::string line =
      order < 0 ? std::string(" -:--.-") : fmt::format("{:>2}:{:02}.{}", order, row, tick);
  for (const ChannelState& c : channels)
    line += fmt::format(" | {:>3} {:>2} {:>2} {:>5}", c.period, c.volume, c.sample, c.position);
  return line + "\n";
}

// Order and row of the last row step, from the sequencers' shared counters.
int CurrentOrder() {
  return OrderPos == 0 ? -1 : OrderPos - 1;
}

std::string SbTrace() {
  musictest::SbHarness h;
  h.install(demo::Song());
  std::string trace =
      "# The demo module through the DMA card's player, one line per sequencer tick.\n"
      "# order:row.tick | per channel: period, volume, sample, position where the tick's mixing "
      "starts\n";
  for (int ticks = 0; ticks < kMostTicks; ++ticks) {
    h.output(sb::SamplesPerTick);  // mixes the tick before, then runs this one
    if (CurrentOrder() >= kTracedOrders) break;
    std::vector<ChannelState> channels;
    for (int ch = 0; ch < PlayingModule.Channels; ++ch) {
      const SbChannel& c = SbChannels[ch];
      int sample = 0;
      for (int i = 0; i < 31 && c.sample; ++i)
        if (SampleData(PlayingModule, i) == c.sample) sample = i + 1;
      channels.push_back({c.period, c.volume, sample, c.position});
    }
    trace += Line(CurrentOrder(), PatternRow - 1, sb::Speed - sb::TickCounter, channels);
  }
  return trace;
}

std::string GusTrace() {
  fs::path asset = DEMO_MODULE_PATH;
  pc::Machine machine(pc::MachineConfig{.dosDirectory = asset.parent_path().string()});
  rt::Session session(machine);
  ModuleRecord* module = nullptr;
  EXPECT_EQ(LoadModule(asset.filename().string(), 0, module), 0);
  std::uint16_t port = 0;
  EXPECT_TRUE(GusDetect(port));
  SetClockRate(gus::kInterruptRate);
  PlayingModule = *module;
  GusStart(port);
  pc::GusCard& card = *machine.wavetableCard();
  std::string trace =
      "# The demo module through the wavetable card's player, one line per sequencer tick.\n"
      "# order:row.tick | per channel: period, volume, sample, the voice's byte from the "
      "sample's start at the end of the tick\n";
  // Each line waits for the next tick, so that the voices have been programmed and played.
  std::string pending;
  for (int ticks = 0; ticks < kMostTicks;) {
    machine.advance(pc::kNanosPerSecond / gus::kInterruptRate);
    if (gus::PhaseCounter() == 0) {
      trace += pending;
      if (CurrentOrder() >= kTracedOrders) break;
      ++ticks;
    }
    if (ticks == 0) continue;  // the first tick is still to come
    card.renderUpTo(machine.now());
    std::vector<ChannelState> channels;
    for (int ch = 0; ch < PlayingModule.Channels; ++ch) {
      const GusChannel& c = GusChannels[ch];
      auto position = static_cast<int>((card.voice(ch).position >> 9) - c.startAddress);
      channels.push_back({c.period, c.volume, c.sampleNumber, position});
    }
    pending = Line(CurrentOrder(), PatternRow - 1, player::Speed - player::TickCounter, channels);
  }
  GusStop();
  RestoreClock();
  FreeModule(module);
  return trace;
}

// The differing lines, each with its number, at most `limit` of them.
std::string Differences(const std::string& expected, const std::string& actual, int limit = 12) {
  std::vector<std::string> e = Lines(expected), a = Lines(actual);
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < std::max(e.size(), a.size()) && shown < limit; ++i) {
    const std::string none = "(no line)";
    const std::string& want = i < e.size() ? e[i] : none;
    const std::string& got = i < a.size() ? a[i] : none;
    if (want == got) continue;
    out += fmt::format("line {}:\n  - {}\n  + {}\n", i + 1, want, got);
    ++shown;
  }
  if (e.size() != a.size()) out += fmt::format("{} lines expected, {} made\n", e.size(), a.size());
  return out;
}

void CheckAgainstGolden(const std::string& name, const std::string& trace) {
  fs::path golden = fs::path(PLAYBACK_TRACE_DIR) / name;
  const char* update = std::getenv("UPDATE_PLAYBACK_TRACES");
  if (update && std::string(update) == "1") {
    outfile::WriteWhole(
        golden.string(),
        std::span(reinterpret_cast<const std::uint8_t*>(trace.data()), trace.size()));
    GTEST_SKIP() << "rewrote " << golden;
  }
  std::vector<std::uint8_t> bytes = hostfiles::ReadAll(golden);
  std::string expected(bytes.begin(), bytes.end());
  EXPECT_TRUE(expected == trace) << golden.string() << " differs (- golden, + now):\n"
                                 << Differences(expected, trace);
}

TEST(PlaybackTrace, DmaCardPathMatchesTheGoldenTrace) {
  CheckAgainstGolden("demo_sb_trace.txt", SbTrace());
}

TEST(PlaybackTrace, WavetableCardPathMatchesTheGoldenTrace) {
  CheckAgainstGolden("demo_gus_trace.txt", GusTrace());
}

}  // namespace
