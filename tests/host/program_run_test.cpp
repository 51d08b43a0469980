// The test program run end to end through the host, as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run_program.h"

namespace {

using testsupport::RunProgram;

const std::string kProgram = TESTPROG_PATH;

TEST(ProgramRun, ScriptedKeyEndsWithItsExitCode) {
  auto r = RunProgram(kProgram, {"--headless", "--keys", "0.5:7", "--", "ONE", "-x"});
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_EQ(r.out,
            "Hello from the test program.\nParams: ONE -x\nPress a key: got '7'\n");
}

TEST(ProgramRun, ExtendedKeyReadsAsZeroThenScanCode) {
  auto r = RunProgram(kProgram, {"--headless", "--keys", "0.1:f1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("extended key 59"), std::string::npos) << r.out;
}

TEST(ProgramRun, ScriptFileDrivesTheRun) {
  auto path = std::filesystem::temp_directory_path() / "program_run_script.txt";
  std::ofstream(path) << "# press 3 after a second\n1.0 key 3\n";
  auto r = RunProgram(kProgram, {"--headless", "--script", path.string()});
  std::filesystem::remove(path);
  EXPECT_EQ(r.status, 3) << r.err;
}

TEST(ProgramRun, RunTimeErrorReportsAndExitsWithItsCode) {
  auto r = RunProgram(kProgram, {"--headless", "--keys", "0.1:h"});
  EXPECT_EQ(r.status, 203);
  EXPECT_NE(r.out.find("Runtime error 203 at "), std::string::npos) << r.out;
}

TEST(ProgramRun, TimeLimitEndsAWaitingProgram) {
  auto r = RunProgram(kProgram, {"--headless", "--max-time", "2.5"});
  EXPECT_EQ(r.status, 124);
  EXPECT_EQ(r.err, "TESTPROG: stopped at the time limit of 2.5 s of virtual time\n");
}

TEST(ProgramRun, HelpListsTheHostOptions) {
  auto r = RunProgram(kProgram, {"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* opt : {"--headless", "--keys", "--script", "--max-time", "--dir", "--clock",
                          "--realtime", "--fast", "--verbose", "Examples:"}) {
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  }
}

TEST(ProgramRun, BadHostOptionsGiveOneLineAndStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--keys", "1:nokey"},
      {"--script", "/nonexistent/script.txt"},
      {"--max-time", "-1"},
      {"--clock", "25:00:00"},
      {"--dir", "/nonexistent/dir"},
  };
  for (const auto& args : cases) {
    auto r = RunProgram(kProgram, args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("TESTPROG: ", 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(ProgramRun, IdenticalRunsGiveIdenticalOutput) {
  std::vector<std::string> args{"--headless", "--keys", "3.7:5", "--verbose"};
  auto a = RunProgram(kProgram, args);
  auto b = RunProgram(kProgram, args);
  EXPECT_EQ(a.status, 5);
  EXPECT_EQ(a.out, b.out);
  // The virtual time at the end is part of the verbose line; the wall time is not compared.
  EXPECT_EQ(a.err.substr(0, a.err.find(" in ")), b.err.substr(0, b.err.find(" in ")));
}

}  // namespace
