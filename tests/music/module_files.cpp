/*
 * Builds a small one-pattern module whose only note plays sample 1.
 */
#include "tests/music/module_files.h"

namespace musictest {

modfile::Module SmallModule(int channels, std::size_t sampleBytes) {
  modfile::Module m;
  m.channels = channels;
  m.tag = channels == 4 ? "M.K." : channels == 6 ? "6CHN" : "8CHN";
  m.title = "small";
  m.songLength = 1;
  m.addPattern();
  m.setCell(0, 0, 0, {428, 1, 0, 0});
  auto& s = m.samples[0];
  s.data.resize(sampleBytes);
  // i * 7 alone repeats every 256 bytes; i / 251 makes the repeats differ.
  for (std::size_t i = 0; i < sampleBytes; ++i)
    s.data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return m;
}

}  // namespace musictest
