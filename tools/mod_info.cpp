#include "tools/mod_info.h"

#include <fmt/format.h>

namespace modfile {

std::string Describe(const Module& m) {
  std::string out;
  out += fmt::format("title:       \"{}\"\n", m.title);
  out += fmt::format("channels:    {} ({})\n", m.channels, m.tag);
  out += fmt::format("song length: {} (restart {})\n", m.songLength,
                     m.restart < m.songLength ? fmt::format("{}", m.restart) : std::string("none"));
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
    out +=
        fmt::format("  {:2} {:<22} {:6} bytes  {:<16} finetune {:2}  volume {}\n", i + 1,
                    fmt::format("\"{}\"", s.name), s.data.size(), loop, s.finetune & 15, s.volume);
  }
  return out;
}

}  // namespace modfile
