// An interrupt handler must leave the code it interrupts as it found it: every register, all
// 32 bits, and the flags. REGCHECK (regcheck.s) runs TUNEPLAY, whose player lives in the
// timer's and the card's interrupts, and while TUNEPLAY waits for its key in the BIOS it fills
// the registers and flags with patterns, lets the interrupts come, and looks again, through
// 15 s of the demo module. (The timer's chain to the BIOS once handed the flags the BIOS
// returned with to the interrupted code.)
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "dos/dosbox.h"
#include "support/temp_dir.h"

namespace dostest {
namespace {

using InterruptRegisters = DosBuildTestWithParam<const char*>;

TEST_P(InterruptRegisters, TuneplaysHandlersLeaveTheInterruptedCodesRegistersAlone) {
  testsupport::TempDir tmp("dos_regcheck");
  DosRun run;
  run.files = {REGCHECK_COM, DosExecutable("TUNEPLAY.EXE"), DosExecutable("DEMO.CMO")};
  run.command = "REGCHECK TUNEPLAY.EXE DEMO.CMO";
  run.keys = "15:space";
  run.sound = GetParam();
  run.out = tmp.File("out.txt");
  auto r = RunInDosBox(run);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = testsupport::ReadText(tmp.File("out.txt"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("turns (\\d+) changed (\\d+)"))) << text;
  EXPECT_GT(std::stoi(m[1]), 1000) << "the check ran while the module played";
  EXPECT_EQ(m[2].str(), "0")
      << "registers found changed (1 EAX, 2 EBX, 4 ECX, 8 EDX, 16 ESI, 32 EDI, "
         "64 EBP, 128 DS, 256 ES, 512 the flags)";
}

INSTANTIATE_TEST_SUITE_P(Cards, InterruptRegisters, ::testing::Values("gus", "sb"),
                         [](const ::testing::TestParamInfo<const char*>& c) {
                           return std::string(c.param) == "gus" ? "Wavetable" : "DmaCard";
                         });

}  // namespace
}  // namespace dostest
