/*
 * Walks the order list row by row, summing row times, until an order position comes up again.
 * Speed and tempo carry over from pattern to pattern.
 */
#include "tools/song_duration.h"

#include <algorithm>
#include <array>

namespace modfile {

namespace {
constexpr int kStartSpeed = 6;
constexpr int kStartTempo = 125;
constexpr int kLastRow = modformat::kRows - 1;
}  // namespace

SongDuration Duration(const Module& m) {
  SongDuration d;
  if (m.songLength == 0) return d;
  // The loader keeps a restart position only when it lies inside the song; otherwise the
  // wavetable card's player goes back to 0.
  const int restart = m.restart < m.songLength ? m.restart : 0;
  std::array<bool, modformat::kOrderCount> played{};
  int speed = kStartSpeed;
  int tempo = kStartTempo;
  int order = 0;
  int row = 0;
  for (;;) {
    // Catches a jump beyond the song as well as its normal end.
    if (order >= m.songLength) order = restart;
    if (played[order]) {
      d.loopsTo = order;
      return d;
    }
    played[order] = true;
    const int pattern = m.orders[order];
    int next = order + 1;
    int breakRow = 0;
    for (bool leave = false; row <= kLastRow && !leave; ++row) {
      for (int channel = 0; channel < m.channels; ++channel) {
        const Cell c = m.cell(pattern, row, channel);
        switch (c.effect) {
          case 0xB:
            // Bxx and Dxx on one row combine: this picks the position, Dxx the row.
            next = c.param;
            leave = true;
            break;
          case 0xD: {
            int param = std::min<int>(c.param, 0x63);
            // The hex digits read as decimal: 0x12 gives row 12.
            breakRow = std::min(10 * (param >> 4) + (param & 15), kLastRow);
            leave = true;
            break;
          }
          case 0xF:
            if (c.param >= 32)
              tempo = c.param;
            else if (c.param > 0)
              speed = c.param;
            break;
          default:
            break;
        }
      }
      ++d.rows;
      // Added after all channels are read, so Fxx already times its own row: 6 * 2.5 / 125 = 0.12
      // seconds at the starting values.
      d.seconds += speed * 2.5 / tempo;
    }
    order = next;
    row = breakRow;
  }
}

}  // namespace modfile
