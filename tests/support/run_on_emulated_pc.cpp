/*
 * Runs a program through RunProgram and sorts its standard error line by line into the host's
 * report and everything else. The report decides whether the current test fails; the rest becomes
 * the `err` the caller sees. Failures are added without ending the test, so the result is returned
 * either way.
 */
#include "support/run_on_emulated_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace testsupport {

namespace {

bool Has(const std::string& line, const char* part) {
  return line.find(part) != std::string::npos;
}

// The host's lines under --verbose in a headless run.
bool IsFirstOccurrence(const std::string& line) {
  return Has(line, ": unimplemented: ");
}
bool IsCounts(const std::string& line) {
  return Has(line, ": unimplemented accesses: ");
}
bool IsMachineCounts(const std::string& line) {
  return Has(line, ": machine: mode sets ");
}
bool IsTiming(const std::string& line) {
  return Has(line, " s virtual in ") && Has(line, " s wall (");
}

}  // namespace

RunResult RunOnEmulatedPc(const std::string& path, const std::vector<std::string>& args,
                          const std::string& workDir) {
  // Only what stands before "--" counts as the host's options: with {"--", "--verbose"} the range
  // searched is empty, and the option is still added, at the front where the host reads it.
  auto hostEnd = std::find(args.begin(), args.end(), "--");
  bool askedVerbose = std::find(args.begin(), hostEnd, "--verbose") != hostEnd;
  std::vector<std::string> withReport = args;
  if (!askedVerbose) withReport.insert(withReport.begin(), "--verbose");
  RunResult r = RunProgram(path, withReport, workDir);

  std::istringstream lines(r.err);
  std::string line, kept, unimplemented;
  bool ran = false, countedNone = false;
  while (std::getline(lines, line)) {
    bool verboseLine =
        IsFirstOccurrence(line) || IsCounts(line) || IsMachineCounts(line) || IsTiming(line);
    if (IsFirstOccurrence(line)) unimplemented += line + "\n";
    if (IsCounts(line)) countedNone = line.ends_with(": unimplemented accesses: none");
    // Without a timing line, a missing count is not held against the program.
    ran = ran || IsTiming(line);
    // After getline, eof() is true only for a last line without a newline, so none is invented for
    // it.
    if (askedVerbose || !verboseLine) kept += line + (lines.eof() ? "" : "\n");
  }
  std::string run = path;
  for (const std::string& a : args) run += " " + a;
  if (!unimplemented.empty())
    ADD_FAILURE() << run << "\ntouched what the emulated PC does not implement:\n" << unimplemented;
  else if (ran && !countedNone)
    ADD_FAILURE() << run << "\nreported no unimplemented-access count of none:\n" << r.err;
  if (!askedVerbose) r.err = kept;
  return r;
}

}  // namespace testsupport
