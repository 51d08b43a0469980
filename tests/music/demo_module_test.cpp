// The demo module that the build composes: it loads, uses the effects it is meant to show, and
// plays for one to two minutes before it jumps back.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "music/module.h"
#include "music/player_state.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "tests/music/song_harness.h"
#include "tools/demo_song.h"

namespace {

namespace fs = std::filesystem;

// The asset's folder becomes the machine's DOS directory, so LoadModule gets the bare file name.
// The loaded record is then compared with demo::Song(), built afresh in memory: channels, order
// count and the lengths of the first six samples.
TEST(DemoModule, BuildAssetLoadsAsTheComposedSong) {
  fs::path asset = DEMO_MODULE_PATH;
  pc::Machine machine(pc::MachineConfig{.dosDirectory = asset.parent_path().string()});
  rt::Session session(machine);
  ModuleRecord* module = nullptr;
  ASSERT_EQ(LoadModule(asset.filename().string(), 0, module), 0);
  modfile::Module song = demo::Song();
  EXPECT_EQ(module->Channels, 4);
  EXPECT_EQ(module->SongLength, song.songLength);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(module->SampleLength[i], song.samples[i].data.size());
  FreeModule(module);
}

// Scans each cell of each pattern, including patterns that the order list might not reach, and
// gathers effect names in a set, so one use anywhere is enough.
TEST(DemoModule, UsesTheEffectsItShows) {
  modfile::Module song = demo::Song();
  std::set<std::string> used;
  for (std::size_t p = 0; p < song.patterns.size(); ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < song.channels; ++ch) {
        modfile::Cell c = song.cell(static_cast<int>(p), row, ch);
        // Effect 0 with parameter 0 is an empty cell, so only a nonzero parameter counts as an
        // arpeggio.
        if (c.effect == 0 && c.param != 0) used.insert("arpeggio");
        // Effect F has two meanings split at 32: F06 sets the speed, F7D (125) the tempo.
        if (c.effect == 0xF) used.insert(c.param < 32 ? "speed" : "tempo");
        if (c.effect == 0xE) used.insert(fmt::format("E{:X}", c.param >> 4));
        if (c.effect != 0 && c.effect != 0xE && c.effect != 0xF)
          used.insert(fmt::format("{:X}", c.effect));
      }
    }
  }
  for (const char* effect :
       {"arpeggio", "1", "2", "3", "4", "9", "A", "B", "C", "D", "speed", "tempo"}) {
    EXPECT_TRUE(used.count(effect)) << effect;
  }
}

TEST(DemoModule, PlaysOneToTwoMinutesThenJumpsBack) {
  modfile::Module song = demo::Song();
  musictest::SequencerHarness h(song);
  double seconds = 0;
  std::vector<int> orders;
  // One past the last row, 63, so the very first tick already counts as a pattern start.
  int lastRow = 64;
  while (orders.size() < 12 && seconds < 600) {
    h.tick();
    // The tempo is a 32-bit fraction added 1000 times a second, each overflow being one tick: an
    // increment of 214748365 gives 50 ticks a second.
    double ticksPerSecond = static_cast<double>(player::TempoIncrement) * 1000.0 / 4294967296.0;
    seconds += 1.0 / ticksPerSecond;
    // Rows only rise within a pattern, so a smaller row than at the last tick means that another
    // pattern has begun.
    bool patternStarted = PatternRow < lastRow;
    lastRow = PatternRow;
    if (patternStarted) {
      // OrderPos already points at the next order while a pattern plays.
      orders.push_back(OrderPos - 1);
      // The start after songLength patterns marks the end of the first pass, so `seconds` is then
      // the length of one full play.
      if (orders.size() == song.songLength + 1u) {
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 120.0);
      }
    }
  }
  // The jump after order 8 goes to order 1, so order 0 is heard once only.
  EXPECT_EQ(orders, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3}));
}

}  // namespace
