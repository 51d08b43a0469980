#pragma once
// A temporary folder per test for screenshots and DOS files, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace progtest {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("progtest-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
  std::string Shot(double time, const std::string& name) const {
    return std::to_string(time) + ":" + File(name);
  }

  std::filesystem::path dir;
};

}  // namespace progtest
