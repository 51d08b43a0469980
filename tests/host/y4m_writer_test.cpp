// The Y4M recorder: header, exact pixel doubling and colours, and no half-written files.
#include "host/capture/y4m_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

pc::Frame Graphics(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  pc::Frame f;
  f.resize(320, 200);
  for (std::size_t i = 0; i < f.rgb.size(); i += 3) {
    f.rgb[i] = r;
    f.rgb[i + 1] = g;
    f.rgb[i + 2] = b;
  }
  return f;
}

class Y4mWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("video_recorder_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Y4mWriterTest, FramesAreDoubledAndConverted) {
  fs::path path = dir_ / "out.y4m";
  {
    host::Y4mWriter rec(path.string());
    pc::Frame white = Graphics(255, 255, 255);
    // One red VGA pixel at (1, 0): it covers canvas pixels (2..3, 0..1).
    white.rgb[3] = 255, white.rgb[4] = 0, white.rgb[5] = 0;
    rec.addFrame(white);
    rec.addFrame(Graphics(0, 0, 0));
    rec.finish();
    EXPECT_EQ(rec.frames(), 2u);
  }
  std::string data = testsupport::ReadText(path.string());
  const std::string header = "YUV4MPEG2 W640 H400 F25175000:359200 Ip A5:6 C420jpeg\n";
  ASSERT_EQ(data.substr(0, header.size()), header);
  const std::size_t frameBytes = 6 + 640 * 400 * 3 / 2;
  ASSERT_EQ(data.size(), header.size() + 2 * frameBytes);
  auto byte = [&](int frame, std::size_t offset) {
    return static_cast<unsigned char>(data[header.size() + frame * frameBytes + 6 + offset]);
  };
  const std::size_t u = 640 * 400, v = u + 320 * 200;
  // Studio range: white Y 235, black Y 16, grey chroma 128; red Y 82, Cb 90, Cr 240.
  EXPECT_EQ(byte(0, 0), 235);
  EXPECT_EQ(byte(0, 2), 82);
  EXPECT_EQ(byte(0, 3), 82);
  EXPECT_EQ(byte(0, 640 + 3), 82);
  EXPECT_EQ(byte(0, 4), 235);
  EXPECT_EQ(byte(0, u + 0), 128);
  EXPECT_EQ(byte(0, u + 1), 90);
  EXPECT_EQ(byte(0, v + 1), 240);
  EXPECT_EQ(byte(1, 1000), 16);
}

TEST_F(Y4mWriterTest, UnfinishedRecordingLeavesNoFile) {
  fs::path path = dir_ / "gone.y4m";
  {
    host::Y4mWriter rec(path.string());
    rec.addFrame(Graphics(1, 2, 3));
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(Y4mWriterTest, UnwritablePlaceIsNamed) {
  std::string path = (dir_ / "missing" / "x.y4m").string();
  try {
    host::Y4mWriter rec(path);
    FAIL() << "created in a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

// A rewind cuts the video at its moment: the frames finished by then stay, later ones go, and
// what comes next follows them, as if the dropped ones had never been recorded.
TEST_F(Y4mWriterTest, KeepUpToDropsTheFramesFinishedAfterTheMoment) {
  auto frameAt = [](std::uint8_t shade, pc::Nanos at) {
    pc::Frame f = Graphics(shade, shade, shade);
    f.completedAt = at;
    return f;
  };
  const std::string straight = (dir_ / "straight.y4m").string();
  const std::string cut = (dir_ / "cut.y4m").string();
  {
    host::Y4mWriter rec(straight);
    rec.addFrame(frameAt(10, 100));
    rec.addFrame(frameAt(20, 200));
    rec.addFrame(frameAt(90, 300));
    rec.finish();
  }
  {
    host::Y4mWriter rec(cut);
    for (int i = 1; i <= 5; ++i) rec.addFrame(frameAt(static_cast<std::uint8_t>(10 * i), 100 * i));
    // Frame 2 finished at the moment itself: it stays.
    ASSERT_TRUE(rec.keepUpTo(250));
    EXPECT_EQ(rec.frames(), 2u);
    ASSERT_TRUE(rec.keepUpTo(200));
    EXPECT_EQ(rec.frames(), 2u);
    rec.addFrame(frameAt(90, 300));
    rec.finish();
    EXPECT_EQ(rec.frames(), 3u);
  }
  EXPECT_TRUE(testsupport::ReadText(cut) == testsupport::ReadText(straight));
  // What goes out in place cannot be taken back.
  host::Y4mWriter toDevice("/dev/null");
  toDevice.addFrame(frameAt(10, 100));
  EXPECT_FALSE(toDevice.keepUpTo(0));
}

}  // namespace
