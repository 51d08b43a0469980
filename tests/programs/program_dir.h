#pragma once
// A temporary folder per test for screenshots, scripts and DOS files, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace progtest {

class ProgramTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return tmp_.File(name); }
  std::string Shot(double time, const std::string& name) const {
    return std::to_string(time) + ":" + File(name);
  }
  std::string WriteFile(const std::string& name, const std::string& text) const {
    return tmp_.Write(name, text);
  }
  const std::filesystem::path& Dir() const { return tmp_.path(); }

 private:
  testsupport::TempDir tmp_{"progtest"};
};

}  // namespace progtest
