// --verbose says each distinct access the emulated PC does not implement once, when it first
// happens, and the counts per kind at the end; the programs' tests fail on any of it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "support/run_on_emulated_pc.h"
#include "support/run_program.h"

namespace {

std::size_t Occurrences(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(UnimplementedReport, VerboseSaysEachFirstOccurrenceOnceAndTheCountsAtTheEnd) {
  testsupport::RunResult r = testsupport::RunProgram(
      STRAYPROG_PATH, {"--headless", "--max-time", "5", "--verbose", "--sound", "sb=220"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Occurrences(r.err, "STRAYPROG: unimplemented: port 0x201 read\n"), 1u) << r.err;
  EXPECT_EQ(Occurrences(r.err, "STRAYPROG: unimplemented: DSP command 0xE3\n"), 1u) << r.err;
  EXPECT_EQ(Occurrences(r.err, "STRAYPROG: unimplemented accesses: port 2, DSP command 2\n"), 1u)
      << r.err;

  testsupport::RunResult quiet = testsupport::RunProgram(
      STRAYPROG_PATH, {"--headless", "--max-time", "5", "--sound", "sb=220"});
  EXPECT_EQ(quiet.err, "");
}

TEST(UnimplementedReport, TheProgramsTestHelperFailsOnAStrayRun) {
  EXPECT_NONFATAL_FAILURE(
      testsupport::RunOnEmulatedPc(STRAYPROG_PATH, {"--headless", "--max-time", "5"}),
      "STRAYPROG: unimplemented: DSP command 0xE3");
}

}  // namespace
