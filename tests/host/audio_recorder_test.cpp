// --record-audio: files written whole or not at all, WAV or FLAC, the sound as mixed.
#include "host/capture/audio_recorder.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "support/run_program.h"
#include "support/sound_file.h"
#include "tests/support/audio_analysis.h"

namespace {

namespace fs = std::filesystem;

// The directory is named after the process, so test processes running side by side keep apart, but
// two objects alive in one process would share it. Both ends clear it: the constructor removes
// what an earlier run left, and the destructor also runs when an assertion leaves the test early.
class TempDir {
 public:
  TempDir()
      : path_(fs::temp_directory_path() / fs::path("recorder_test_" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path_), {}));
  }

 private:
  fs::path path_;
};

// 440 Hz at half scale, 0.25 s, interleaved stereo.
std::vector<float> Tone() {
  std::vector<float> s;
  // 12000 frames at 48000 a second are 0.25 s, which makes 24000 interleaved samples.
  for (int i = 0; i < 12000; ++i) {
    float v = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
    s.push_back(v);
    s.push_back(-v);
  }
  return s;
}

testsupport::SoundFile Read(const fs::path& path) {
  testsupport::SoundFile r = testsupport::ReadSoundFile(path);
  EXPECT_TRUE(r.opened) << path;
  return r;
}

TEST(AudioRecorder, WritesWavOrFlacByName) {
  TempDir dir;
  for (const char* name : {"tone.wav", "tone.FLAC"}) {
    {
      host::AudioRecorder rec((dir / name).string());
      rec.writeAudio(Tone());
      rec.commit();
    }
    testsupport::SoundFile r = Read(dir / name);
    EXPECT_EQ(r.rate, 48000) << name;
    EXPECT_EQ(r.channels, 2);
    int major = std::string(name).ends_with("FLAC") ? SF_FORMAT_FLAC : SF_FORMAT_WAV;
    EXPECT_EQ(r.format, major | SF_FORMAT_PCM_16) << name;
    ASSERT_EQ(r.frames, 12000);
    std::vector<float> left = audiotest::Channel(r.samples, 2, 0);
    EXPECT_NEAR(audiotest::ZeroCrossingFrequency(left, 48000), 440.0, 440 * 0.005);
    EXPECT_NEAR(audiotest::Peak(left), 0.5f, 0.001f);
    EXPECT_NEAR(r.samples[1], -r.samples[0], 1e-4f) << "right is the inverted left";
  }
  EXPECT_EQ(dir.entries(), 2u) << "no temporary files left behind";
}

// Written on the recorder's own thread or where they are made, the files are the same bytes.
TEST(AudioRecorder, TheWriterThreadChangesNoByte) {
  TempDir dir;
  for (const char* ext : {".wav", ".flac"}) {
    SCOPED_TRACE(ext);
    std::string bytes[2];
    for (bool writerThread : {true, false}) {
      fs::path path = dir / (std::string(writerThread ? "thread" : "here") + ext);
      {
        host::AudioRecorder rec(path.string(), 48000, writerThread);
        // Over a second: more than one of the writer's buffers.
        for (int i = 0; i < 6; ++i) rec.writeAudio(Tone());
        rec.commit();
      }
      std::ifstream in(path, std::ios::binary);
      bytes[writerThread] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes[0].size(), 1000u);
    EXPECT_EQ(bytes[0], bytes[1]);
  }
}

TEST(AudioRecorder, NothingAppearsWithoutCommit) {
  TempDir dir;
  {
    host::AudioRecorder rec((dir / "half.wav").string());
    rec.writeAudio(Tone());
    // Counting entries, not looking for half.wav, shows that one file exists during recording and
    // that it goes away with the recorder when commit was never called.
    EXPECT_EQ(dir.entries(), 1u) << "only the temporary file while recording";
  }
  EXPECT_EQ(dir.entries(), 0u);
}

TEST(AudioRecorder, ClipsBeyondFullScale) {
  TempDir dir;
  {
    host::AudioRecorder rec((dir / "loud.wav").string());
    std::vector<float> loud = {1.5f, -3.0f, 0.25f, -0.25f};
    rec.writeAudio(loud);
    rec.commit();
  }
  testsupport::SoundFile r = Read(dir / "loud.wav");
  ASSERT_EQ(r.samples.size(), 4u);
  EXPECT_NEAR(r.samples[0], 1.0f, 1e-4f);
  EXPECT_NEAR(r.samples[1], -1.0f, 1e-4f);
  EXPECT_NEAR(r.samples[2], 0.25f, 1e-4f);
}

// Every sample becomes the 16-bit value nearest to it times 32767 (halves to even), clipped
// to full scale, however many come at once; a NaN is the most negative value.
TEST(AudioRecorder, SamplesRoundToNearest16BitValues) {
  std::vector<float> in = {0.0f,         -0.0f,        1.0f,          -1.0f,         2.0f,
                           -2.0f,        INFINITY,     -INFINITY,     NAN,           0.5f / 32767,
                           1.5f / 32767, 2.5f / 32767, -0.5f / 32767, -1.5f / 32767, 0.999999f,
                           -0.999999f,   1e-30f,       -1e-30f};
  std::uint32_t x = 99;
  while (in.size() < 4099) {  // odd, so that some come one by one after the rest
    x = x * 1664525u + 1013904223u;
    in.push_back(static_cast<float>(static_cast<std::int32_t>(x)) / 1.9e9f);
  }
  auto expected = [](float v) -> std::int16_t {
    if (std::isnan(v)) return -32767;
    float c = std::fmin(std::fmax(v, -1.0f), 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::nearbyint(c));
  };
  TempDir dir;
  {
    host::AudioRecorder rec((dir / "exact.wav").string());
    rec.writeAudio(std::span(in).first(7));
    rec.writeAudio(std::span(in).subspan(7));
    rec.commit();
  }
  std::ifstream file(dir / "exact.wav", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
  ASSERT_EQ(bytes.size(), 44 + 2 * in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    auto lo = static_cast<std::uint8_t>(bytes[44 + 2 * i]);
    auto hi = static_cast<std::uint8_t>(bytes[45 + 2 * i]);
    auto got = static_cast<std::int16_t>(lo | hi << 8);
    ASSERT_EQ(got, expected(in[i])) << "sample " << i << ": " << in[i];
  }
}

// A write that fails, into a file (here at the file size limit) or into a full device (one of
// our own, like /dev/full), is reported by commit in the system's words, naming the file, for
// WAV and FLAC alike, and leaves nothing behind, even though the writes happen on a thread of
// their own, and just as much where they are made (a headless run's recorder).
TEST(AudioRecorder, AFailedWriteIsReportedAsTheSystemSaidAndLeavesNothing) {
  struct Case {
    const char* name;
    bool device;  // a full device, else a file that reaches the size limit
    int error;
  };
  const Case cases[] = {
      {"long.wav", false, EFBIG},
      {"long.flac", false, EFBIG},
      {"full.wav", true, ENOSPC},
      {"full.flac", true, ENOSPC},
  };
  for (bool writerThread : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (writerThread ? ", writer thread" : ", no writer thread"));
      TempDir dir;
      if (c.device && ::mknod((dir / c.name).c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node (needs CAP_MKNOD)";
      struct rlimit old {};
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
      auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
      struct rlimit small = old;
      small.rlim_cur = 20'000;
      if (!c.device) {
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
      }
      std::string what;
      {
        host::AudioRecorder rec((dir / c.name).string(), 48000, writerThread);
        for (int i = 0; i < 8; ++i) rec.writeAudio(Tone());  // 2 s, some 384 000 bytes as WAV
        try {
          rec.commit();
        } catch (const host::RecordError& e) {
          what = e.what();
        }
      }
      setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, oldHandler);
      EXPECT_EQ(what, "cannot write '" + (dir / c.name).string() + "': " + std::strerror(c.error));
      EXPECT_EQ(dir.entries(), c.device ? 1u : 0u);
    }
}

TEST(AudioRecorder, UnwritablePlaceIsNamed) {
  TempDir dir;
  // The directory "missing" is never created, so the constructor itself has to throw, with the
  // full path in its message.
  std::string path = (dir / "missing" / "x.wav").string();
  try {
    host::AudioRecorder rec(path);
    FAIL() << "opened " << path;
  } catch (const host::RecordError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

TEST(AudioRecorder, ProgramRecordsItsRunAndBadPathsExitWith2) {
  TempDir dir;
  auto ok = testsupport::RunProgram(TESTPROG_PATH, {"--headless", "--keys", "0.5:7",
                                                    "--record-audio", (dir / "run.wav").string()});
  EXPECT_EQ(ok.status, 7) << ok.err;
  testsupport::SoundFile r = Read(dir / "run.wav");
  EXPECT_NEAR(static_cast<double>(r.frames), 0.5 * 48000, 48) << "as long as the run";

  auto bad = testsupport::RunProgram(
      TESTPROG_PATH, {"--headless", "--record-audio", (dir / "no" / "run.wav").string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--record-audio: cannot create"), std::string::npos) << bad.err;
}

}  // namespace
