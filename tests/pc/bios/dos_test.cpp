#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "pc/machine.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The tree has mixed-case names, so an upper-case DOS name matches only by ignoring case. The
// process id in the root's name keeps test processes that run at the same time apart.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fs::path("dos_test_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Data");
    std::ofstream(root_ / "Data" / "Blitto.Dat") << "0123456789";
    // Lies beside the root, one level up, as the target for the names that climb out with "..".
    std::ofstream(fs::path(root_).parent_path() / "outside.txt") << "secret";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(DosFiles, NamesResolveCaseInsensitivelyInsideTheDirectoryOnly) {
  pc::Machine m({.dosDirectory = root_.string()});
  std::uint16_t error = 0;
  auto found = m.dos().resolve("DATA\\BLITTO.DAT", &error);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), "Blitto.Dat");
  EXPECT_TRUE(m.dos().resolve("c:\\data\\blitto.dat", &error));

  struct Case {
    const char* name;
    std::uint16_t error;
  };
  // Error 2 means that the last part of the name fails, error 3 that the directory part does. DATA
  // exists but is a directory, so as a file it is not found; climbing above the root counts as a
  // bad path even though outside.txt exists.
  for (const Case& c : {Case{"MISSING.DAT", 2}, Case{"NODIR\\X.DAT", 3}, Case{"..\\outside.txt", 3},
                        Case{"DATA\\..\\..\\outside.txt", 3}, Case{"DATA", 2}}) {
    error = 0;
    EXPECT_FALSE(m.dos().resolve(c.name, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// What a DOS name opens, through int 21h: the file's first bytes, or the DOS error.
std::string OpenAndRead(pc::Machine& m, const std::string& name) {
  // The extra byte copies the terminating zero, which ends the name for DOS. Segment 0x200 below
  // is address 0x200 × 16 = 0x2000, with DX left at 0.
  std::memcpy(m.memory().at(0x2000), name.c_str(), name.size() + 1);
  pc::Registers r;
  r.ax = 0x3D00;
  r.ds = 0x200;
  m.interrupt(0x21, r);
  if (r.carry) return "error " + std::to_string(r.ax);
  std::uint16_t handle = r.ax;
  r = {};
  r.setAh(0x3F);
  r.bx = handle;
  r.cx = 16;
  r.ds = 0x300;
  m.interrupt(0x21, r);
  // AX holds the number of bytes read, so a file shorter than the 16 asked for gives a string of
  // its own length.
  std::string text(reinterpret_cast<const char*>(m.memory().at(0x3000)), r.ax);
  r = {};
  r.setAh(0x3E);
  r.bx = handle;
  m.interrupt(0x21, r);
  return text;
}

// Two names that differ only in case: the one spelt as asked wins, and otherwise none does,
// whatever the order of the directory.
TEST(DosNames, ExactCaseWinsAndOtherwiseTwoCandidatesAreNotFound) {
  testsupport::TempDir dir("dos_names");
  dir.Write("BLITTO.DAT", "upper");
  dir.Write("blitto.dat", "lower");
  dir.Write("Song.Mod", "mixed");
  dir.Write("SONG.mod", "other");
  dir.Write("Only.Dat", "only");
  fs::create_directories(dir.path() / "Data");
  fs::create_directories(dir.path() / "DATA");
  dir.Write("Data/IN.DAT", "inside");
  pc::Machine m({.dosDirectory = dir.path().string()});
  struct Case {
    const char* name;
    const char* opens;
  };
  // Blitto.Dat matches both BLITTO.DAT and blitto.dat but equals neither, hence error 2. For
  // data\IN.DAT the doubt is already in the directory, Data or DATA, hence error 3, although only
  // one of them holds the file.
  for (const Case& c :
       {Case{"BLITTO.DAT", "upper"}, Case{"blitto.dat", "lower"}, Case{"Blitto.Dat", "error 2"},
        Case{"SONG.MOD", "error 2"}, Case{"Song.Mod", "mixed"}, Case{"ONLY.DAT", "only"},
        Case{"Data\\IN.DAT", "inside"}, Case{"data\\IN.DAT", "error 3"}}) {
    EXPECT_EQ(OpenAndRead(m, c.name), c.opens) << c.name;
  }
}

// A symbolic link in the folder is followed while what it stands for stays inside the folder;
// one that leads out is not there, whatever the name it is reached by.
TEST(DosNames, SymbolicLinksCannotLeaveTheFolder) {
  testsupport::TempDir dir("dos_links");
  fs::path root = dir.path() / "dos";
  fs::create_directories(root / "SUB");
  dir.Write("secret.txt", "secret");
  fs::create_directories(dir.path() / "elsewhere");
  dir.Write("elsewhere/X.DAT", "outside");
  dir.Write("dos/SUB/REAL.DAT", "real");
  fs::create_symlink("../secret.txt", root / "UP.DAT");
  fs::create_symlink(dir.path() / "secret.txt", root / "ABS.DAT");
  fs::create_symlink("SUB/REAL.DAT", root / "IN.DAT");
  fs::create_symlink("../REAL.DAT", root / "SUB" / "BACK.DAT");  // to a file that is not there
  fs::create_symlink("../elsewhere", root / "OUT");
  fs::create_symlink("SUB", root / "ALIAS");
  fs::create_symlink("../../dos/SUB/REAL.DAT", root / "SUB" / "ROUND.DAT");  // out and back in
  pc::Machine m({.dosDirectory = root.string()});
  struct Case {
    const char* name;
    const char* opens;
  };
  // A link that leads out fails with the code of its place in the name: 2 as the file (UP.DAT), 3
  // as a directory (OUT). ROUND.DAT passes because only the final target counts, not the way
  // there.
  for (const Case& c :
       {Case{"UP.DAT", "error 2"}, Case{"ABS.DAT", "error 2"}, Case{"IN.DAT", "real"},
        Case{"SUB\\BACK.DAT", "error 2"}, Case{"OUT\\X.DAT", "error 3"},
        Case{"ALIAS\\REAL.DAT", "real"}, Case{"SUB\\ROUND.DAT", "real"}}) {
    EXPECT_EQ(OpenAndRead(m, c.name), c.opens) << c.name;
  }
}

// What is not a regular file is not a DOS file: a FIFO would hold the machine in open() until a
// writer came (and a stop signal with it), a device such as /dev/zero never ends, a socket
// cannot be read. Each is not found, also through a link inside the folder.
TEST(DosNames, OnlyRegularFilesOpen) {
  testsupport::TempDir dir("dos_special");
  fs::path root = dir.path();
  dir.Write("REAL.DAT", "real");
  ASSERT_EQ(::mkfifo((root / "SONG.CMOD").c_str(), 0600), 0);
  fs::create_symlink("SONG.CMOD", root / "LINK.CMOD");
  bool device = ::mknod((root / "ZERO.DAT").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = (root / "SOCK.DAT").string();
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Should an open wait for a writer, this one comes, so that the case fails instead of hanging.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    while (!done) {
      int fd = ::open((root / "SONG.CMOD").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        (void)!::write(fd, "fifo", 4);
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  pc::Machine m({.dosDirectory = root.string()});
  struct Case {
    const char* name;
    const char* opens;
  };
  for (const Case& c :
       {Case{"REAL.DAT", "real"}, Case{"SONG.CMOD", "error 2"}, Case{"LINK.CMOD", "error 2"},
        Case{"ZERO.DAT", "error 2"}, Case{"SOCK.DAT", "error 2"}}) {
    if (std::string(c.name) == "ZERO.DAT" && !device) continue;  // mknod needs root
    EXPECT_EQ(OpenAndRead(m, c.name), c.opens) << c.name;
  }
  done = true;
  writer.join();
  ::close(sock);
}

TEST_F(DosFiles, OpenSeekReadClose) {
  pc::Machine m({.dosDirectory = root_.string()});
  const char name[] = "data/blitto.dat";
  std::memcpy(m.memory().at(0x2000), name, sizeof name);
  pc::Registers r;
  r.ax = 0x3D00;
  r.ds = 0x200;
  r.dx = 0;
  m.interrupt(0x21, r);
  ASSERT_FALSE(r.carry);
  std::uint16_t handle = r.ax;

  r = {};
  // AL=0 seeks from the start of the file; the offset is CX:DX, here 0:4.
  r.ax = 0x4200;
  r.bx = handle;
  r.dx = 4;
  m.interrupt(0x21, r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 4);

  r = {};
  r.setAh(0x3F);
  r.bx = handle;
  r.cx = 100;
  r.ds = 0x300;
  m.interrupt(0x21, r);
  ASSERT_FALSE(r.carry);
  // Ten bytes in the file less the four skipped leave six of the 100 asked for.
  EXPECT_EQ(r.ax, 6) << "a short read reports the count";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.memory().at(0x3000)), 6), "456789");

  r = {};
  r.setAh(0x3E);
  r.bx = handle;
  m.interrupt(0x21, r);
  EXPECT_FALSE(r.carry);
  // Uses the registers of the first close again, so BX must still hold the handle.
  m.interrupt(0x21, r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 6) << "closing twice: invalid handle";
}

}  // namespace
