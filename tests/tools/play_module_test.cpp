// scripts/play_module.sh, the playing half of run.sh, on the built tree: headless it renders the
// module named into DIR/NAME.wav, a MOD file packed into a temporary folder that goes at the
// end; a missing file or one that is no module gives one line and exit status 2.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/sound_file.h"
#include "support/temp_dir.h"
#include "tools/compressed_module.h"
#include "tools/mod_file.h"

namespace {

namespace fs = std::filesystem;

// One pattern of 64 rows at speed 1, tempo 255 (0.6 s: rendered for 2 s), a note at its start.
std::vector<std::uint8_t> TinyMod() {
  modfile::Module m;
  m.title = "tiny";
  m.addPattern();
  m.setCell(0, 0, 0, {428, 1, 0xF, 1});
  m.setCell(0, 0, 1, {0, 0, 0xF, 255});
  m.samples[0].data.resize(2000);
  for (std::size_t i = 0; i < m.samples[0].data.size(); ++i)
    m.samples[0].data[i] = static_cast<std::uint8_t>((i / 8) % 2 ? 0x40 : 0xC0);
  return modfile::Serialize(m);
}

bool IsWav(const testsupport::SoundFile& s) {
  return s.opened && (s.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
}
bool Sounds(const testsupport::SoundFile& s) {
  return std::any_of(s.samples.begin(), s.samples.end(), [](float v) { return v != 0; });
}

class PlayModule : public ::testing::Test {
 protected:
  PlayModule() {
    fs::create_directories(tmp_);
    ::setenv("DEMO_HEADLESS", "1", 1);
    ::setenv("TOOLKIT_BIN", TOOLKIT_BIN_DIR, 1);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    ::unsetenv("DEMO_SECONDS");
  }
  ~PlayModule() override {
    ::unsetenv("DEMO_HEADLESS");
    ::unsetenv("TOOLKIT_BIN");
    ::unsetenv("TMPDIR");
  }
  testsupport::RunResult play(const std::string& file) {
    return testsupport::RunProgram(PLAY_MODULE_SCRIPT, {"--out", out_.string(), file});
  }

  testsupport::TempDir dir_{"play_module_test"};
  fs::path tmp_ = dir_.path() / "tmp";
  fs::path out_ = dir_.path() / "out";
};

TEST_F(PlayModule, RendersTheModuleNamedIntoItsWav) {
  const auto mod = TinyMod();
  for (auto [name, bytes, wav] : {std::tuple{"Tiny Song.mod", mod, "Tiny Song.wav"},
                                  std::tuple{"packed.cmod", cmod::Pack(mod, true), "packed.wav"}}) {
    SCOPED_TRACE(name);
    auto r = play(dir_.Write(name, bytes));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("(a key after 2 s)")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("run.sh: wrote " + (out_ / wav).string()), std::string::npos) << r.out;
    testsupport::SoundFile w = testsupport::ReadSoundFile(out_ / wav);
    ASSERT_TRUE(IsWav(w)) << (out_ / wav);
    EXPECT_NEAR(w.seconds(), 2.0, 0.05);
    EXPECT_TRUE(Sounds(w));
    EXPECT_TRUE(testsupport::FolderEntries(tmp_).empty()) << "the temporary folder is gone";
  }
}

// Without a file: the demo, for one pass through it (65.2 s by its order list, whole seconds and
// a little more).
TEST_F(PlayModule, RendersOnePassOfTheDemo) {
  auto r = testsupport::RunProgram(PLAY_MODULE_SCRIPT, {"--out", out_.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(a key after 67 s)"), std::string::npos) << r.out;
  testsupport::SoundFile w = testsupport::ReadSoundFile(out_ / "demo.wav");
  ASSERT_TRUE(IsWav(w));
  EXPECT_NEAR(w.seconds(), 67.0, 0.05);
  EXPECT_TRUE(Sounds(w));
}

TEST_F(PlayModule, RefusesWhatIsNoModuleInOneLine) {
  std::vector<std::uint8_t> xm(2000, 0);
  std::copy_n("Extended Module: ", 17, xm.begin());
  const std::string song = dir_.Write("song.xm", xm);
  const std::string missing = dir_.File("missing.mod");
  for (auto [file, message] :
       {std::pair{song, song + ": an XM module, not a MOD"},
        std::pair{missing, missing + ": no such file"},
        std::pair{dir_.path().string(), dir_.path().string() + ": is a directory, not a module"}}) {
    auto r = play(file);
    EXPECT_EQ(r.status, 2) << file;
    EXPECT_EQ(r.err, "run.sh: " + message + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(testsupport::FolderEntries(out_).empty());
  EXPECT_TRUE(testsupport::FolderEntries(tmp_).empty());
}

}  // namespace
