// A crash says where it happened in one line, leaves no temporary files of unfinished outputs,
// and ends the process by its signal (the shell's 128 + the signal).
#include "host/crash_report.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the address sanitizer by the macro tested below, Clang by this feature test. The
// outer check comes first because a compiler without __has_feature could not parse the inner line.
#define UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_SANITIZER 1
#endif

namespace {

#if defined(UNDER_SANITIZER)
// A constant rather than the macro itself, so the test's sanitizer branch is compiled in every
// build.
constexpr bool kSanitizers = true;
#else
constexpr bool kSanitizers = false;
#endif

TEST(CrashReport, EachCrashNamesItsSignalAndFunctionAndLeavesNoTemporaryFiles) {
  // The crashes are on purpose: no core files from them.
  struct rlimit noCore {};
  // The zeroed struct sets both the soft and the hard limit to 0. Child processes inherit it, so
  // it must come before the first one starts.
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  struct Case {
    // Passed as the program's last argument to choose the crash.
    const char* how;
    int signal;
    // The text expected after "CRASHPROG: crashed: " on standard error.
    const char* said;
    // Under the sanitizers: the undefined behaviour check stops it before any signal comes; or
    // the sanitizer's handler of this signal reports it after the line, with its own status.
    bool caughtFirst;
    bool sanitizerSignal;
  };
  // "ill" and "abort" have both flags false, so they must meet the exact checks at the end of the
  // loop even under the sanitizers.
  const Case cases[] = {
      {"drawtext", SIGSEGV, "SIGSEGV (invalid memory access) in DrawChar", false, true},
      {"null", SIGSEGV,
       "SIGSEGV (invalid memory access) in (anonymous namespace)::CrashByNullPointer", true, true},
      {"fpe", SIGFPE, "SIGFPE (arithmetic error) in (anonymous namespace)::CrashByDivision", true,
       true},
      {"ill", SIGILL, "SIGILL (illegal instruction) in (anonymous namespace)::CrashByTrap", false,
       false},
      {"bus", SIGBUS, "SIGBUS (bus error) in (anonymous namespace)::CrashByBusError", false, true},
      {"abort", SIGABRT, "SIGABRT (aborted) in (anonymous namespace)::CrashByAbort", false, false},
      {"stack", SIGSEGV,
       "SIGSEGV (invalid memory access) in (anonymous namespace)::CrashByDeepRecursion", false,
       true},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir("crash");
    const std::string err = dir.File("stderr.txt");
    testsupport::ChildProcess child(
        CRASHPROG_PATH,
        {"--headless", "--keys", "0.5:a", "--record-audio", dir.File("run.wav"), "--record-video",
         dir.File("run.y4m"), c.how},
        {.errFile = err});
    testsupport::ChildProcess::End end = child.wait();
    const std::string said = testsupport::ReadText(err);
    // The error text has been read by now; its file has to go first, or the folder could not be
    // empty.
    std::filesystem::remove(err);
    EXPECT_EQ(testsupport::FolderEntries(dir.path()), std::vector<std::string>{})
        << c.how << ": the unfinished recordings' temporary files are gone";
    // Here the exit status is the sanitizer's own, so it only has to be nonzero. The crash line is
    // searched for, not compared whole, since the sanitizer's report follows it; with caughtFirst
    // no line is expected.
    if (kSanitizers && (c.caughtFirst || c.sanitizerSignal)) {
      EXPECT_NE(end.code(), 0) << c.how;
      if (!c.caughtFirst) {
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
      }
      continue;
    }
    // SIGSEGV, for example, is 11 on Linux, which gives 139.
    EXPECT_EQ(end.code(), 128 + c.signal) << c.how << "\n" << said;
    // Comparing the whole text also proves that nothing else was printed.
    EXPECT_EQ(said, std::string("CRASHPROG: crashed: ") + c.said + "\n");
  }
}

// Names as the compiler writes them, shown as a reader writes them.
TEST(CrashReport, FunctionNamesAreDecoded) {
  // Parameters are dropped, and a name stops at its template arguments: push_back on a vector
  // gives just "std::vector". A lambda goes by its enclosing function, and suffixes such as
  // ".cold" are cut. Input that can't be decoded, such as "_Z999" whose length runs past the end,
  // comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"_Z8DrawTextttSt17basic_string_viewIcSt11char_traitsIcEEh", "DrawText"},
      {"_ZN2pc3Vga5writeEjh", "pc::Vga::write"},
      {"_ZNK2pc10EventQueue8nextTimeEv", "pc::EventQueue::nextTime"},
      {"_ZN12_GLOBAL__N_18CrashNowEv", "(anonymous namespace)::CrashNow"},
      {"_ZL6Helperi", "Helper"},
      {"_ZN4host11StopSignalsC2Ev", "host::StopSignals::StopSignals"},
      {"_ZN4host11StopSignalsD1Ev", "host::StopSignals::~StopSignals"},
      {"_ZNSt6vectorIiSaIiEE9push_backERKi", "std::vector"},
      {"_ZZN4host4MainEiPKPKcRKN2rt11ProgramInfoERKNS_12ProgramGuideEENKUlRKN2pc5FrameEE_clESF_",
       "host::Main"},
      {"_ZN2pc10EventQueueclEv", "pc::EventQueue::operator()"},
      {"_ZN4host11FlushFramesB5cxx11Ev", "host::FlushFrames"},
      {"_Z8DrawTextttSt17basic_string_viewIcSt11char_traitsIcEEh.constprop.0", "DrawText"},
      {"_ZStplIcSt11char_traitsIcESaIcEENSt7__cxx1112basic_stringIT_T0_T1_EEOS8_S5_",
       "std::operator+"},
      {"main", "main"},
      {"Body.cold", "Body"},
      {"_Z", "_Z"},
      {"_Z999", "_Z999"},
      {"_ZN3abc", "abc"},
  };
  for (const auto& [mangled, name] : cases) {
    char out[64];
    host::FunctionName(mangled, out, sizeof out);
    EXPECT_STREQ(out, name) << mangled;
  }
  // Room for four characters and the terminating zero, so "pc::Vga::write" ends after "pc::".
  char small[5];
  host::FunctionName("_ZN2pc3Vga5writeEjh", small, sizeof small);
  EXPECT_STREQ(small, "pc::") << "cut to the space there is";
}

}  // namespace
