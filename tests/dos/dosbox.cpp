/*
 * Decides whether a DOSBox test can run and starts one DOS command through the Python runner
 * script. The checks report through gtest's own state and then return normally, so a caller has to
 * look at that state before going on. The build check runs the tool check first, and both the
 * build folder and the tools are looked up afresh on each call.
 */
#include "dos/dosbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "support/prerequisites.h"

namespace dostest {

namespace {

// Tries each PATH entry in turn, skipping empty ones: "/usr/bin::/bin" tests two folders. An unset
// PATH finds nothing.
bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::filesystem::path dir(std::string(rest.substr(0, colon)));
    if (!dir.empty() && ::access((dir / tool).c_str(), X_OK) == 0) return true;
    // The last entry has no colon; without this break, npos + 1 wraps to 0, nothing is removed and
    // the loop never ends.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

std::string DosBinDir() {
  const char* dir = std::getenv("TOOLKIT_DOS_BIN_DIR");
  // An empty variable counts as unset.
  return dir != nullptr && *dir != 0 ? dir : DOS_BIN_DIR;
}

std::string DosExecutable(const std::string& name) {
  return DosBinDir() + "/" + name;
}

void CheckDosTestsCanRun() {
  const char* flag = std::getenv("TOOLKIT_DOS_TESTS");
  // Only exactly "0" opts out, and that is a plain skip, even when every test is required.
  if (flag != nullptr && std::string_view(flag) == "0") {
    GTEST_SKIP() << "TOOLKIT_DOS_TESTS=0: the DOS executables are not tested in DOSBox";
  }
  for (const char* tool : {"dosbox", "Xvfb", "xdotool", "python3"})
    if (!OnPath(tool)) {
      return testsupport::MissingPrerequisite(
          std::string(tool) + " is not installed (scripts/setup.sh --dos installs it)");
    }
}

void CheckDosBuildIsThere() {
  CheckDosTestsCanRun();
  // A skip or fatal failure in the call above ends only that function, so it must be checked here.
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
  // The folder alone may be left from an earlier build: its programs are what the tests run.
  if (!std::filesystem::is_regular_file(DosExecutable("TUNEPLAY.EXE"))) {
    return testsupport::MissingPrerequisite("no DOS build in " + DosBinDir() +
                                            " (scripts/build.sh dos)");
  }
}

testsupport::RunResult RunInDosBox(const DosRun& run) {
  std::vector<std::string> args{DOSBOX_RUN_SCRIPT, "--run", run.command};
  // List options repeat their flag per item: files a and b become --file a --file b.
  for (const auto& f : run.files) args.insert(args.end(), {"--file", f});
  for (const auto& b : run.before) args.insert(args.end(), {"--before", b});
  if (!run.keys.empty()) args.insert(args.end(), {"--keys", run.keys});
  for (const auto& s : run.screenshots) args.insert(args.end(), {"--screenshot", s});
  if (!run.audio.empty()) args.insert(args.end(), {"--audio", run.audio});
  if (!run.video.empty()) args.insert(args.end(), {"--video", run.video});
  if (!run.out.empty()) args.insert(args.end(), {"--out", run.out});
  args.insert(args.end(), {"--sound", run.sound});
  args.insert(args.end(),
              {"--cycles", std::to_string(run.cycles), "--timeout", std::to_string(run.timeout)});
  return testsupport::RunProgram("python3", args);
}

}  // namespace dostest
