/*
 * Checks the runtime's file calls against a real host directory that serves as the emulated
 * machine's DOS directory. Two tests build a machine and a session by hand and call the runtime
 * directly. The last one goes through rt::Execute, because there a failed call must end a whole
 * program and turn into its exit code.
 */
#include "runtime/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc/machine.h"
#include "runtime/console.h"
#include "runtime/cpu.h"
#include "runtime/heap.h"
#include "runtime/program.h"
#include "runtime/session.h"

namespace {

namespace fs = std::filesystem;

struct Files : ::testing::Test {
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("files_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "DATA.BIN", std::ios::binary) << "ABCDEFGHIJ";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Files, SeekAndBlockReadIntoEmulatedAndHostMemory) {
  pc::Machine m({.dosDirectory = dir.string()});
  rt::Session s(m);
  rt::File f;
  // The lower-case name must find DATA.BIN, as DOS names ignore case.
  rt::Assign(f, "data.bin");
  // A record size of 1 makes sizes, positions and counts plain bytes.
  rt::Reset(f, 1);
  EXPECT_EQ(rt::FileSize(f), 10u);
  rt::Seek(f, 3);
  std::uint8_t* far = rt::GetMem(4);
  rt::BlockRead(f, far, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(far), 4), "DEFG");
  char host[8] = {};
  std::uint16_t got = 0;
  rt::BlockRead(f, host, 8, got);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(std::string(host, 3), "HIJ");
  EXPECT_EQ(rt::FilePos(f), 10u);
  rt::Close(f);
  EXPECT_EQ(rt::IOResult(), 0);
}

TEST_F(Files, WithCheckingOffErrorsWaitInIOResult) {
  pc::Machine m({.dosDirectory = dir.string()});
  rt::Session s(m);
  rt::SetIOChecking(false);
  rt::File f;
  rt::Assign(f, "missing.bin");
  rt::Reset(f, 1);
  rt::Seek(f, 1);  // ignored: an error is still pending
  EXPECT_EQ(rt::IOResult(), 2);
  EXPECT_EQ(rt::IOResult(), 0) << "reading the result clears it";
  rt::Close(f);
  EXPECT_EQ(rt::IOResult(), 103) << "closing a file that is not open";

  rt::Assign(f, "data.bin");
  rt::Reset(f, 1);
  char buf[20];
  rt::BlockRead(f, buf, 20);
  EXPECT_EQ(rt::IOResult(), 100) << "reading past the end without a count";
}

TEST_F(Files, WithCheckingOnAnErrorEndsTheProgram) {
  pc::Machine m({.dosDirectory = dir.string()});
  std::string out;
  m.setConsoleSink([&](int, std::string_view t) { out.append(t); });
  rt::ProgramInfo p{.name = "T", .units = {rt::ConsoleInit}, .body = [] {
                      rt::File f;
                      // A missing directory gives DOS error 3, where a missing file gives 2.
                      // Checking is left on here, so Reset must not return and the error number
                      // becomes the exit code.
                      rt::Assign(f, "nodir\\x.bin");
                      rt::Reset(f, 1);
                      ADD_FAILURE() << "Reset returned from a failed open";
                    }};
  EXPECT_EQ(rt::Execute(m, p, {}), 3);
  EXPECT_NE(out.find("Runtime error 3 at "), std::string::npos) << out;
}

}  // namespace
