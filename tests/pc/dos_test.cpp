/*
 * Checks DOS file access against a real temporary directory that the fixture fills before each
 * test and removes afterwards. Each test hands that directory to a new Machine. One asks the DOS
 * layer directly to resolve names; the other goes through INT 21h as a program would, carrying the
 * handle from open through seek, read and close.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    root_ = fs::temp_directory_path() / fs::path("dos_test_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Data");
    std::ofstream(root_ / "Data" / "Blitto.Dat") << "0123456789";
    // This file really exists beside the root, so a refusal to resolve it comes from the directory
    // limit and not from a missing file.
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
  for (const Case& c : {Case{"MISSING.DAT", 2}, Case{"NODIR\\X.DAT", 3}, Case{"..\\outside.txt", 3},
                        Case{"DATA\\..\\..\\outside.txt", 3}, Case{"DATA", 2}}) {
    // Cleared so that a code left by the previous case cannot pass for this one.
    error = 0;
    EXPECT_FALSE(m.dos().resolve(c.name, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST_F(DosFiles, OpenSeekReadClose) {
  pc::Machine m({.dosDirectory = root_.string()});
  const char name[] = "data/blitto.dat";
  // The copy includes the terminating zero that ends the name for DOS; 200h:0000h is physical
  // 2000h.
  std::memcpy(m.memory().at(0x2000), name, sizeof name);
  pc::Registers r;
  r.ax = 0x3D00;
  r.ds = 0x200;
  r.dx = 0;
  m.interrupt(0x21, r);
  ASSERT_FALSE(r.carry);
  std::uint16_t handle = r.ax;

  r = {};
  r.ax = 0x4200;
  r.bx = handle;
  r.dx = 4;
  m.interrupt(0x21, r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 4);

  r = {};
  r.setAh(0x3F);
  r.bx = handle;
  // Asks for more than is left: from offset 4 of 10 bytes, only 6 remain.
  r.cx = 100;
  r.ds = 0x300;
  m.interrupt(0x21, r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 6) << "a short read reports the count";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.memory().at(0x3000)), 6), "456789");

  r = {};
  r.setAh(0x3E);
  r.bx = handle;
  m.interrupt(0x21, r);
  EXPECT_FALSE(r.carry);
  m.interrupt(0x21, r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 6) << "closing twice: invalid handle";
}

}  // namespace
