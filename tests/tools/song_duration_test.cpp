// How long a song plays before it comes round again, on songs built in code.
#include "tools/song_duration.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Effect {
  int order;  // where in the order list
  int row;
  int channel;
  std::uint8_t effect;
  std::uint8_t param;
};

// Each order position has a pattern of its own, empty but for the effects.
modfile::Module Song(int songLength, std::uint8_t restart, const std::vector<Effect>& effects) {
  modfile::Module m;
  m.songLength = static_cast<std::uint8_t>(songLength);
  m.restart = restart;
  // Position i plays pattern i, which is what lets the loop below pass an order number to setCell
  // as a pattern number. Even a song of length 0 gets a pattern and an order entry, so that
  // Duration has something there to leave out.
  for (int i = 0; i < std::max(songLength, 1); ++i)
    m.orders[i] = static_cast<std::uint8_t>(m.addPattern());
  // setCell writes the whole cell, so two effects on one row must name different channels or the
  // later replaces the earlier.
  for (const Effect& e : effects) m.setCell(e.order, e.row, e.channel, {0, 0, e.effect, e.param});
  return m;
}

constexpr double kRowAtStart = 6 * 0.02;  // speed 6, tempo 125: ticks of 2.5 / 125 s

TEST(SongDuration, FollowsSpeedTempoBreaksJumpsAndTheRestart) {
  struct Case {
    const char* what;
    modfile::Module song;
    int rows;
    double seconds;
    int loopsTo;
  };
  // A break's parameter is read as two decimal digits: 0x10 leaves for row 10, so rows 0 to 5 and
  // then 10 to 63 make 6 + 54 = 60 rows, or 7.2 s. 0x5F gives 5 * 10 + 15 = 65, held to 63 as 99
  // is. The jump to 0x7F plays 2 rows, then positions 1 and 2 in full, 130 rows.
  const Case cases[] = {
      {"one pattern", Song(1, 0, {}), 64, 64 * kRowAtStart, 0},
      {"two patterns, restart 1", Song(2, 1, {}), 128, 128 * kRowAtStart, 1},
      {"a restart outside the song goes back to 0", Song(2, 2, {}), 128, 128 * kRowAtStart, 0},
      {"speed 3 from row 10, on that row already", Song(1, 0, {{0, 10, 0, 0xF, 3}}), 64,
       10 * kRowAtStart + 54 * 3 * 0.02, 0},
      {"tempo 250 from row 0", Song(1, 0, {{0, 0, 1, 0xF, 250}}), 64, 64 * 6 * 0.01, 0},
      {"F00 changes nothing", Song(1, 0, {{0, 0, 0, 0xF, 0}}), 64, 64 * kRowAtStart, 0},
      {"of two speeds on a row the last channel's wins",
       Song(1, 0, {{0, 0, 0, 0xF, 2}, {0, 0, 3, 0xF, 4}}), 64, 64 * 4 * 0.02, 0},
      {"a break leaves after its row for that row of the next pattern",
       Song(2, 0, {{0, 5, 0, 0xD, 0x10}}), 6 + 54, 60 * kRowAtStart, 0},
      {"D99 and D5F break to row 63", Song(3, 0, {{0, 0, 0, 0xD, 0x99}, {1, 63, 0, 0xD, 0x5F}}), 3,
       3 * kRowAtStart, 0},
      {"a jump back ends the song at the position it names", Song(3, 0, {{1, 3, 2, 0xB, 1}}),
       64 + 4, 68 * kRowAtStart, 1},
      {"a jump with a break in one row", Song(3, 0, {{0, 0, 0, 0xB, 2}, {0, 0, 1, 0xD, 0x05}}),
       1 + 59, 60 * kRowAtStart, 0},
      {"a jump past the song goes to the restart", Song(3, 1, {{0, 1, 0, 0xB, 0x7F}}), 2 + 64 + 64,
       130 * kRowAtStart, 1},
      {"song length 0 plays nothing", Song(0, 0, {}), 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modfile::SongDuration d = modfile::Duration(c.song);
    EXPECT_EQ(d.rows, c.rows);
    EXPECT_NEAR(d.seconds, c.seconds, 1e-9);
    EXPECT_EQ(d.loopsTo, c.loopsTo);
  }
}

}  // namespace
