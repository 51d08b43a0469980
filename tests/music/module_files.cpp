/*
 * Builds small modules and packs serialised ones into the length-and-stream form that the loader
 * tests write to disk.
 */
#include "tests/music/module_files.h"

#include <algorithm>

#include "dcl/implode.h"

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
  // The i / 251 term keeps bytes 256 apart from matching: byte 0 is 0, byte 256 is 1792 + 1,
  // stored as 1.
  for (std::size_t i = 0; i < sampleBytes; ++i)
    s.data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return m;
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& expanded) {
  dcl::ImplodeOptions fast;
  fast.coding = dcl::LiteralCoding::kBinary;
  fast.dictSize = 4096;
  fast.maxDepth = 64;
  std::vector<std::uint8_t> stream = dcl::Implode(expanded, fast);
  auto n = static_cast<std::uint32_t>(stream.size());
  std::vector<std::uint8_t> file(4 + stream.size());
  // Low byte first; the count leaves out these four bytes.
  for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(stream.begin(), stream.end(), file.begin() + 4);
  return file;
}

}  // namespace musictest
