#include "tests/music/module_files.h"

#include <algorithm>
#include <fstream>
#include <random>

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
  for (std::size_t i = 0; i < sampleBytes; ++i)
    s.data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return m;
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& expanded) {
  dcl::ImplodeOptions fast;
  fast.coding = dcl::LiteralCoding::kBinary;
  fast.dict_size = 4096;
  fast.max_depth = 64;
  std::vector<std::uint8_t> stream = dcl::Implode(expanded, fast);
  auto n = static_cast<std::uint32_t>(stream.size());
  std::vector<std::uint8_t> file(4 + stream.size());
  for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(stream.begin(), stream.end(), file.begin() + 4);
  return file;
}

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("music_test_" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace musictest
