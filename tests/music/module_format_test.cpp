// The loader and the host tools read a module through one header check: every borderline header
// gets the same answer from the player's parser (LoadModule) and from the tool's reader
// (modfile::Parse, what modpack packs).
#include <gtest/gtest.h>

#include <functional>

#include "music/module.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "support/temp_dir.h"
#include "tests/music/module_files.h"
#include "tools/compressed_module.h"
#include "tools/mod_file.h"

namespace {

// Whether the player's loader takes the module.
bool LoaderAccepts(const std::vector<std::uint8_t>& mod) {
  // The machine uses the directory and the session uses the machine, so they are created in this
  // order and destroyed in reverse.
  testsupport::TempDir dir;
  pc::Machine machine(pc::MachineConfig{.dosDirectory = dir.path().string()});
  rt::Session session(machine);
  dir.Write("MOD.CMP", cmod::Pack(mod, /*quick=*/true));
  ModuleRecord* module = nullptr;
  std::uint8_t result = LoadModule("MOD.CMP", 0, module);
  // Only 0 and 2 answer the question. Any other result, such as 1 for a file that cannot be
  // opened, means the setup failed and must not pass as a refusal.
  EXPECT_TRUE(result == 0 || result == 2) << int(result);
  FreeModule(module);
  return result == 0;
}

// Whether the tool's reader takes it.
bool ToolAccepts(const std::vector<std::uint8_t>& mod) {
  // Only ParseError counts as a refusal; another exception escapes and fails the test.
  try {
    modfile::Parse(mod);
    return true;
  } catch (const modfile::ParseError&) {
    return false;
  }
}

TEST(ModuleFormat, PlayerAndToolAcceptTheSameHeaders) {
  using Edit = std::function<void(modfile::Module&)>;
  auto tag = [](const char* text, int channels) -> Edit {
    return [=](modfile::Module& m) {
      m.tag = text;
      m.channels = channels;
      // A pattern's size depends on the channel count, 1024 bytes for 4 channels and 2048 for 8,
      // so the pattern is rebuilt after the count changes.
      m.patterns.clear();
      m.addPattern();
    };
  };
  auto songLength = [](int n) -> Edit {
    return [=](modfile::Module& m) { m.songLength = static_cast<std::uint8_t>(n); };
  };
  auto highestPattern = [](int p) -> Edit {
    return [=](modfile::Module& m) {
      while (int(m.patterns.size()) <= std::min(p, 63)) m.addPattern();
      // The last order entry lies far beyond the song length of 1, so the case also shows that all
      // 128 entries are searched for the highest pattern.
      m.orders[127] = static_cast<std::uint8_t>(p);
    };
  };
  auto sampleBytes = [](int sample, std::size_t bytes) -> Edit {
    // Samples are numbered from 1 here. Lengths are stored in 16-bit words, and 65534 bytes, or
    // 32767 words, is the largest accepted case.
    return [=](modfile::Module& m) { m.samples[sample - 1].data.assign(bytes, 0x21); };
  };
  struct Case {
    const char* what;
    Edit edit;
    bool accepted;
  };
  const Case cases[] = {
      {"M.K.", tag("M.K.", 4), true},
      {"FLT4", tag("FLT4", 4), true},
      {"6CHN", tag("6CHN", 6), true},
      {"8CHN", tag("8CHN", 8), true},
      {"OCTA", tag("OCTA", 8), true},
      {"FLT8", tag("FLT8", 8), false},
      {"m.k.", tag("m.k.", 4), false},
      {"binary tag", tag("\x04\x80\x80\x80", 4), false},
      {"song length 0", songLength(0), true},
      {"song length 128", songLength(128), true},
      {"song length 129", songLength(129), false},
      {"song length 255", songLength(255), false},
      {"pattern 63 named", highestPattern(63), true},
      {"pattern 64 named", highestPattern(64), false},
      {"a sample of 65534 bytes", sampleBytes(1, 65534), true},
      {"a sample of 65536 bytes", sampleBytes(1, 65536), false},
      {"sample 31 of 131070 bytes", sampleBytes(31, 131070), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh module for each case keeps one edit from reaching the next, and both readers get the
    // same serialised bytes.
    modfile::Module m = musictest::SmallModule();
    c.edit(m);
    const std::vector<std::uint8_t> mod = modfile::Serialize(m);
    EXPECT_EQ(LoaderAccepts(mod), c.accepted);
    EXPECT_EQ(ToolAccepts(mod), c.accepted);
  }
}

}  // namespace
