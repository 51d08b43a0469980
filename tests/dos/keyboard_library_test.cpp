// The keyboard library (InstallKeyboard, KeyDown, LastMakeCode, RemoveKeyboard) on DOSBox's
// keyboard controller and BIOS against the emulated PC's, with held keys (down, a wait, up):
// KEYPROBE's lines compared whole, and BOUNCE's ball steered into the corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dos/dosbox.h"
#include "dos/pictures.h"
#include "pc/video/vga_palettes.h"
#include "support/run_on_emulated_pc.h"
#include "support/temp_dir.h"

namespace dostest {
namespace {

using DosKeyboardLibrary = DosBuildTest;

// KEYPROBE prints each change of a held key, the keys the BIOS got through the chain, the last
// make code and what is left held once the handler is gone. Keys are held so that every change
// is seen whatever the two PCs' pace. How often a held key repeats follows each PC's own
// typematic timing, so the BIOS's keys are listed once each.
TEST_F(DosKeyboardLibrary, HeldKeysAndTheChainAreTheSameOnBothPcs) {
  testsupport::TempDir tmp("dos_keyprobe");
  // Left held, Up held while Left still is, Left let go before Up; then A; Esc ends it.
  const std::string keys = "1:left/1.2,1.6:up/1.2,3.8:a/0.4,5:esc";
  DosRun run;
  run.files = {DosExecutable("KEYPROBE.COM")};
  run.command = "KEYPROBE";
  run.keys = keys;
  run.out = tmp.File("out.txt");
  auto r = RunInDosBox(run);
  ASSERT_EQ(r.status, 0) << r.err;
  auto ours = testsupport::RunOnEmulatedPc(KEYPROBE_PATH, {"--headless", "--keys", keys});
  ASSERT_EQ(ours.status, 0) << ours.err;

  const std::vector<std::string> want = {
      "installed, nothing held",
      "down 4B last 4B",
      "down 48 last 48",
      "up 4B",
      "up 48",
      "down 1E last 1E",
      "up 1E",
      "bios keys: 00/4B 00/48 61 1B",
      "last make code 01",
      "removed, nothing held",
  };
  EXPECT_EQ(Lines(ours.out), want) << ours.out;
  EXPECT_EQ(Lines(testsupport::ReadText(tmp.File("out.txt"))), want)
      << testsupport::ReadText(tmp.File("out.txt"));
}

// Where BOUNCE's ball is: the box around its light red pixels in the field above the help line.
struct Box {
  int left = 1000, top = 1000, right = -1, bottom = -1;
};

Box Ball(const progtest::PngImage& shot) {
  const auto& dac = pc::Default256ColourPalette();
  constexpr std::size_t kLightRed = 12;
  Box b;
  for (int y = 0; y < std::min(shot.height, 192); ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = &shot.rgb[static_cast<std::size_t>((y * shot.width + x) * 3)];
      bool red = true;
      for (std::size_t c = 0; c < 3; ++c) red = red && p[c] == pc::Widen6(dac[kLightRed * 3 + c]);
      if (!red) continue;
      b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    }
  }
  return b;
}

// BOUNCE steers its ball with held arrows through the keyboard library: held Left and Up drive it
// into the top left corner, where it stays while they are held (the walls turn it, the keys
// turn it back), and Right and Down into the bottom right one. Where a ball flying free would
// be depends on how many frames each PC has shown by then, which DOSBox's pace does not fix;
// a ball held in a corner does not, to the pixel or two of its last step. Esc ends it.
TEST_F(DosKeyboardLibrary, BounceSteersItsBallIntoTheCornersWithHeldArrows) {
  testsupport::TempDir tmp("dos_bounce");
  std::filesystem::copy_file(std::string(ASSETS_DIR) + "/demo.cmod", tmp.File("DEMO.CMO"));
  const std::string keys = "2:left/5,2:up/5,8:right/5,8:down/5,14:esc";
  DosRun run;
  run.files = {DosExecutable("BOUNCE.EXE"), tmp.File("DEMO.CMO")};
  run.command = "BOUNCE DEMO.CMO";
  run.keys = keys;
  run.screenshots = {"6.5:" + tmp.File("theirs_tl.png"), "12.5:" + tmp.File("theirs_br.png")};
  run.out = tmp.File("out.txt");
  auto r = RunInDosBox(run);
  ASSERT_EQ(r.status, 0) << r.err;
  auto ours = testsupport::RunOnEmulatedPc(
      BOUNCE_PATH, {"--headless", "--keys", keys, "--screenshot", "6.5:" + tmp.File("ours_tl.png"),
                    "--screenshot", "12.5:" + tmp.File("ours_br.png"), "--dir", tmp.path().string(),
                    "--", "DEMO.CMO"});
  ASSERT_EQ(ours.status, 0) << ours.err;
  EXPECT_EQ(Lines(testsupport::ReadText(tmp.File("out.txt"))), Lines(ours.out));

  for (const char* pc : {"ours", "theirs"}) {
    SCOPED_TRACE(pc);
    Box tl = Ball(progtest::ReadPng(tmp.File(std::string(pc) + "_tl.png")));
    EXPECT_LE(tl.left, 2);
    EXPECT_LE(tl.top, 1);
    EXPECT_EQ(tl.right - tl.left, 15) << "the whole ball";
    Box br = Ball(progtest::ReadPng(tmp.File(std::string(pc) + "_br.png")));
    EXPECT_GE(br.right, 317);
    EXPECT_GE(br.bottom, 190);
    EXPECT_EQ(br.bottom - br.top, 15) << "the whole ball";
  }
}

}  // namespace
}  // namespace dostest
