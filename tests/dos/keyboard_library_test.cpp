// The keyboard library (InstallKeyboard, KeyDown, LastMakeCode, RemoveKeyboard) on DOSBox's
// keyboard controller and BIOS against the emulated PC's: KEYPROBE prints each change of a
// held key, the keys the BIOS got through the chain, the last make code and what is left held
// once the handler is gone. Keys are held (down, a wait, up) so that every change is seen
// whatever the two PCs' pace; the lines are compared whole. How often a held key repeats
// follows each PC's own typematic timing, so the BIOS's keys are listed once each.
#include <gtest/gtest.h>

#include "dos/dosbox.h"
#include "support/run_on_emulated_pc.h"
#include "support/temp_dir.h"

namespace dostest {
namespace {

using DosKeyboardLibrary = DosBuildTest;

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

}  // namespace
}  // namespace dostest
