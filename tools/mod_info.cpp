/*
 * Formats a Module as the text that lists it. Describe builds the lines from top to bottom, with
 * the play time worked out by Duration and free text passed through Printable first. Only samples
 * that hold data are counted and listed.
 */
#include "tools/mod_info.h"

#include <fmt/format.h>

#include <cmath>

#include "tools/printable.h"
#include "tools/song_duration.h"

namespace modfile {

namespace {

// m:ss.s, rounded to the tenth.
std::string MinutesSeconds(double seconds) {
  // Rounding comes before the split, so 59.96 seconds become 600 tenths and print as 1:00.0, not
  // 0:60.0.
  auto tenths = static_cast<long>(std::lround(seconds * 10));
  return fmt::format("{}:{:02}.{}", tenths / 600, tenths % 600 / 10, tenths % 10);
}

// -8 to +7, as trackers show it.
std::string Finetune(std::uint8_t finetune) {
  int value = modformat::SignedFinetune(finetune);
  // The plus sign is added by hand; zero and negative values print as they are.
  return value > 0 ? fmt::format("+{}", value) : fmt::format("{}", value);
}

std::string DurationLine(const Module& m) {
  SongDuration d = Duration(m);
  if (d.loopsTo < 0) return "0:00.0 (song length 0: no order position to play)";
  return fmt::format("{} ({} rows, then again from order position {})", MinutesSeconds(d.seconds),
                     d.rows, d.loopsTo);
}

}  // namespace

std::string Describe(const Module& m) {
  std::string out;
  out += fmt::format("title:       \"{}\"\n", Printable(m.title));
  out += fmt::format("channels:    {} ({})\n", m.channels, Printable(m.tag));
  // A restart position outside the song, such as 127 in a song of 40 positions, prints as none.
  out += fmt::format("song length: {} (restart {})\n", m.songLength,
                     m.restart < m.songLength ? fmt::format("{}", m.restart) : std::string("none"));
  out += fmt::format("duration:    {}\n", DurationLine(m));
  out += "orders:     ";
  for (int i = 0; i < m.songLength; ++i) out += fmt::format(" {}", m.orders[i]);
  out += fmt::format("\npatterns:    {}\n", m.patterns.size());
  int used = 0;
  for (const Sample& s : m.samples) used += s.data.empty() ? 0 : 1;
  out += fmt::format("samples:     {}\n", used);
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    const Sample& s = m.samples[i];
    if (s.data.empty()) continue;
    std::string loop = s.loopLength > 2 ? fmt::format("loop {}+{}", s.loopStart, s.loopLength)
                                        : std::string("no loop");
    // Numbered from 1 by slot, so empty samples leave gaps in the numbers.
    out += fmt::format("  {:2} {:<22} {:6} bytes  {:<16} finetune {:>2}  volume {}\n", i + 1,
                       fmt::format("\"{}\"", Printable(s.name)), s.data.size(), loop,
                       Finetune(s.finetune), s.volume);
  }
  return out;
}

}  // namespace modfile
