// Real MOD files of Debian's game data packages, when installed: each is packed as a compressed
// module, loads, and plays for a while through each card's player without errors (and, in the
// sanitizer build, without reports).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "music/player_control.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"
#include "tests/music/fake_gus.h"
#include "tests/music/fake_sb.h"
#include "tests/music/module_files.h"
#include "tests/support/run_program.h"
#include "timer/clock.h"

namespace {

namespace fs = std::filesystem;

const char* const kCorpusFolders[] = {"/usr/share/games/tecnoballz/musics",
                                      "/usr/share/games/freedroid/sound"};
constexpr double kSecondsPerCard = 10.0;

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const char* folder : kCorpusFolders) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().extension() == ".mod") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Loads MODULE.CMP from `dir` and plays it on a machine with only the given card.
void Play(const testsupport::TempDir& dir, bool gus, const std::string& name) {
  pc::Machine machine(pc::MachineConfig{.dosDirectory = dir.path().string(),
                                        .sound = {.wavetablePort = {}, .dmaCard = {}}});
  rt::Session session(machine);
  std::optional<musictest::FakeSb> sb;
  std::optional<musictest::FakeGus> wavetable;
  if (gus) {
    wavetable.emplace(machine, 0x240);
  } else {
    sb.emplace(machine, musictest::FakeSbOptions{.base = 0x220, .irq = 7});
  }
  DetectCard();
  ASSERT_EQ(CardType, gus ? kGus : kSoundBlaster) << name;
  SetClockRate(gus ? 1000 : 22);
  ModuleRecord* module = nullptr;
  ASSERT_EQ(LoadModule("MODULE.CMP", 0, module), 0) << name;
  StartModule(module);
  machine.advanceTo(static_cast<pc::Nanos>(kSecondsPerCard * 1e9));
  StopModule();
  FreeModule(module);
  RestoreClock();
  if (sb) {
    const auto& played = sb->played();
    EXPECT_GT(played.size(), 200'000u) << name;
    EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](auto b) { return b != 0x80; }))
        << name;
  }
}

TEST(Corpus, EveryModulePacksLoadsAndPlaysOnBothCards) {
  std::vector<fs::path> files = CorpusFiles();
  if (files.empty())
    return testsupport::MissingPrerequisite("tecnoballz-data and freedroid-data are not installed");
  int refused = 0;
  for (const fs::path& path : files) {
    testsupport::TempDir dir;
    testsupport::RunResult packed = testsupport::RunProgram(
        MODPACK_PATH, {"-k", "--quick", path.string(), (dir.path() / "MODULE.CMP").string()});
    if (packed.status != 0) {
      // Refused with one line naming the file and what it is.
      ++refused;
      EXPECT_EQ(packed.err, "modpack: " + path.string() + ": an XM module, not a MOD\n");
      continue;
    }
    Play(dir, false, path.filename().string());
    Play(dir, true, path.filename().string());
  }
  // One file of the tecnoballz data carries a .mod name but is an XM module.
  EXPECT_EQ(refused, fs::exists(kCorpusFolders[0]) ? 1 : 0);
}

}  // namespace
