// Names for the window's captures: the program and the local time, and never one taken.
#include "host/capture/capture_names.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace {

TEST(CaptureNames, TimeStampedAndNumberedWhenTaken) {
  testsupport::TempDir dir("capture_names");
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 7;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 3;
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  const std::string expected[] = {"BLITTO-20240307-090503.png", "BLITTO-20240307-090503-2.png",
                                  "BLITTO-20240307-090503-3.png"};
  for (const std::string& name : expected) {
    std::string path = host::CaptureName("BLITTO", "png", when, dir.path());
    EXPECT_EQ(path, dir.File(name));
    std::ofstream(path) << "taken";
  }
  // Another extension is another name.
  EXPECT_EQ(host::CaptureName("BLITTO", "wav", when, dir.path()),
            dir.File("BLITTO-20240307-090503.wav"));
}

}  // namespace
