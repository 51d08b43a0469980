// modpack run as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "support/run_program.h"
#include "tools/host_files.h"
#include "tools/mod_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunProgram;

const std::string kModpack = MODPACK_PATH;

class Modpack : public ::testing::Test {
 protected:
  Modpack() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("modpack_test_" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  ~Modpack() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  void write(const char* name, const std::vector<std::uint8_t>& bytes) const {
    hostfiles::WriteAtomically(path(name), bytes);
  }

  fs::path dir_;
};

modfile::Module SixChannelSong() {
  modfile::Module m;
  m.title = "six";
  m.channels = 6;
  m.tag = "6CHN";
  m.songLength = 3;
  m.restart = 1;
  m.orders[0] = 0;
  m.orders[1] = 1;
  m.orders[2] = 0;
  m.addPattern();
  m.addPattern();
  m.setCell(1, 10, 5, {428, 2, 0xA, 0x0F});
  m.samples[1].name = "lead";
  m.samples[1].data.assign(3000, 0x11);
  m.samples[1].loopStart = 1000;
  m.samples[1].loopLength = 2000;
  m.samples[1].finetune = 3;
  m.samples[1].volume = 50;
  return m;
}

TEST_F(Modpack, PacksAndUnpacksToTheSameModule) {
  auto mod = modfile::Serialize(SixChannelSong());
  auto withTrailer = mod;
  withTrailer.resize(mod.size() + 333, 0xAB);  // bytes after the module are not packed
  write("SONG.MOD", withTrailer);
  auto packed = RunProgram(kModpack, {path("SONG.MOD")});
  ASSERT_EQ(packed.status, 0) << packed.err;
  ASSERT_TRUE(fs::exists(path("SONG.cmod")));
  EXPECT_LT(fs::file_size(path("SONG.cmod")), mod.size());
  auto unpacked = RunProgram(kModpack, {"--unpack", path("SONG.cmod"), path("BACK.MOD")});
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  EXPECT_EQ(hostfiles::ReadAll(path("BACK.MOD")), mod);
}

TEST_F(Modpack, InfoListsTheModule) {
  write("SONG.MOD", modfile::Serialize(SixChannelSong()));
  ASSERT_EQ(RunProgram(kModpack, {path("SONG.MOD"), path("SONG.CMP")}).status, 0);
  for (const char* name : {"SONG.MOD", "SONG.CMP"}) {
    auto r = RunProgram(kModpack, {"--info", path(name)});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* expected :
         {"title:       \"six\"", "channels:    6 (6CHN)", "song length: 3 (restart 1)",
          "orders:      0 1 0", "patterns:    2", "samples:     1", "   2 \"lead\"",
          "3000 bytes  loop 1000+2000", "finetune  3  volume 50"}) {
      EXPECT_NE(r.out.find(expected), std::string::npos) << name << ": " << expected << "\n"
                                                         << r.out;
    }
  }
}

TEST_F(Modpack, RefusesWhatIsNotAModuleWithoutWritingAnything) {
  auto notMod = std::vector<std::uint8_t>(2000, 0x20);
  auto flt8 = modfile::Serialize(SixChannelSong());
  std::copy_n("FLT8", 4, flt8.begin() + 1080);
  auto pattern64 = modfile::Serialize(SixChannelSong());
  pattern64[952 + 127] = 64;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> args;
    const char* message;
  };
  for (const Case& c :
       {Case{"A.MOD", notMod, {}, "not a 4, 6 or 8 channel module"},
        Case{"B.MOD", flt8, {}, "\"FLT8\""}, Case{"C.MOD", pattern64, {}, "names pattern 64"},
        Case{"D.MOD", {1, 2, 3}, {"--unpack"}, "too short for a compressed module"},
        Case{"E.MOD", {100, 0, 0, 0, 1}, {"--unpack"}, "says 100 compressed bytes"}}) {
    write(c.name, c.bytes);
    std::vector<std::string> args = c.args;
    args.push_back(path(c.name));
    args.push_back(path("OUT"));
    auto r = RunProgram(kModpack, args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(path(c.name)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("OUT"))) << c.name;
  }
  auto missing = RunProgram(kModpack, {path("NOSUCH.MOD")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("NOSUCH.MOD: No such file"), std::string::npos) << missing.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5)
      << "no temporary files left behind";
}

TEST_F(Modpack, ShortLastSampleIsPaddedWithSilence) {
  auto mod = modfile::Serialize(SixChannelSong());
  auto cut = std::vector<std::uint8_t>(mod.begin(), mod.end() - 100);
  write("CUT.MOD", cut);
  auto r = RunProgram(kModpack, {path("CUT.MOD")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("ends 100 bytes before"), std::string::npos) << r.err;
  ASSERT_EQ(RunProgram(kModpack, {"--unpack", path("CUT.cmod")}).status, 0);
  auto back = hostfiles::ReadAll(path("CUT.mod"));
  ASSERT_EQ(back.size(), mod.size());
  EXPECT_TRUE(std::all_of(back.end() - 100, back.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
