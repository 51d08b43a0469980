// Where recordings and screenshots go (files, devices, FIFOs, links, standard output), and what
// a signal during a run leaves: complete recordings, or with a second signal nothing at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/child_process.h"
#include "support/run_program.h"
#include "support/sound_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::FolderEntries;
using testsupport::ReadText;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WaitUntil;

// The frame rate is a fraction: 25175000 / 359200 is about 70.09 frames a second.
const std::string kY4mHeader = "YUV4MPEG2 W640 H400 F25175000:359200 Ip A5:6 C420jpeg\n";
// Six bytes of "FRAME\n", then 4:2:0 planes: 256000 bytes of luma and two quarter-size chroma
// planes of 64000, in all 384006 bytes a frame.
constexpr std::size_t kY4mFrameBytes = 6 + 640 * 400 * 3 / 2;
const std::string kWarning =
    "GFXPROG: warning: headless with no --keys, --script or --max-time: the run ends only when "
    "the program ends by itself (Ctrl+C stops it)\n";

// On Linux, character device 1:3 is the null device, which swallows what is written. Creating a
// node needs a privilege, so callers must be ready for false.
bool MakeNullDevice(const std::string& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// Builds the value from the highest byte down: 24 00 01 00 gives 00010024h. The cast keeps bytes
// from 80h up from sign-extending into the bits above. There is no bounds check, so callers first
// make sure that at + 4 bytes exist.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// A count of -1 means the file could not be opened as sound, while 0 means it opened but held no
// frames.
struct Sound {
  sf_count_t frames = -1;
  int format = 0;
};

Sound ReadSound(const std::string& path) {
  testsupport::SoundFile file = testsupport::ReadSoundFile(path);
  if (!file.opened) return {};
  return {file.frames, file.format};
}

// A Y4M file of whole frames: how many, or -1 when it is not one.
long WholeFrames(const std::string& data) {
  // rfind with position 0 can match at the very start only, which makes it a prefix test. It also
  // guarantees that the subtraction below cannot wrap.
  if (data.rfind(kY4mHeader, 0) != 0) return -1;
  std::size_t body = data.size() - kY4mHeader.size();
  if (body % kY4mFrameBytes != 0) return -1;
  // The length alone would accept misaligned data, so the marker is checked at each frame
  // boundary. A header with no frames after it gives 0, not -1.
  for (std::size_t at = kY4mHeader.size(); at < data.size(); at += kY4mFrameBytes)
    if (data.compare(at, 6, "FRAME\n") != 0) return -1;
  return static_cast<long>(body / kY4mFrameBytes);
}

TEST(RecordingPlaces, DevicesStayDevicesAndLinksStayLinks) {
  TempDir dir("places");
  const std::string audio = dir.File("audio.dev"), video = dir.File("video.dev"),
                    shot = dir.File("shot.dev");
  for (const std::string& device : {audio, video, shot})
    if (!MakeNullDevice(device)) GTEST_SKIP() << "cannot make device nodes (needs CAP_MKNOD)";
  // The old text makes it visible whether the screenshot reached the file behind the link.
  dir.Write("real.png", "old");
  fs::create_symlink("real.png", dir.path() / "link.png");
  auto r = RunProgram(GFXPROG_PATH, {"--headless", "--keys", "0.5:q", "--record-audio", audio,
                                     "--record-video", video, "--screenshot", "0.3:" + shot,
                                     "--screenshot", "exit:" + dir.File("link.png")});
  EXPECT_EQ(r.status, 5) << r.err;
  for (const std::string& device : {audio, video, shot}) {
    struct stat st {};
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << device << " was replaced";
  }
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.png"));
  EXPECT_EQ(ReadText(dir.File("real.png")).substr(0, 4), "\x89PNG") << "the link's target replaced";
  // The exact listing also proves that no temporary file stayed behind.
  EXPECT_EQ(
      FolderEntries(dir.path()),
      (std::vector<std::string>{"audio.dev", "link.png", "real.png", "shot.dev", "video.dev"}));
}

// "-" is standard output; the program's own text moves to standard error.
TEST(RecordingPlaces, DashRecordsToStandardOutput) {
  TempDir dir("places");
  auto video = RunProgram(GFXPROG_PATH, {"--headless", "--keys", "0.5:q", "--record-video", "-"});
  EXPECT_EQ(video.status, 5) << video.err;
  // 0.5 s at 70.09 Hz is 35 frames. Program text mixed into the output would break the frame
  // layout and give -1.
  EXPECT_NEAR(static_cast<double>(WholeFrames(video.out)), 35, 1) << "half a second of frames";

  auto audio = RunProgram(TESTPROG_PATH, {"--headless", "--keys", "0.5:7", "--record-audio", "-"});
  EXPECT_EQ(audio.status, 7) << audio.err;
  EXPECT_NE(audio.err.find("Hello from the test program."), std::string::npos) << audio.err;
  ASSERT_GE(audio.out.size(), 44u);
  // A pipe cannot go back to the header: the sizes say "unknown", and readers take the rest.
  EXPECT_EQ(audio.out.substr(0, 4), "RIFF");
  // In this 44-byte header, offset 4 holds the RIFF size and offset 40 the size of the sample
  // data.
  EXPECT_EQ(Le32(audio.out, 4), 0xFFFFFFFFu);
  EXPECT_EQ(audio.out.substr(36, 4), "data");
  EXPECT_EQ(Le32(audio.out, 40), 0xFFFFFFFFu);
  EXPECT_EQ((audio.out.size() - 44) % 4, 0u);
  const std::string saved = dir.Write("piped.wav", audio.out);
  // 24000 frames expected, with 1 ms of tolerance. A frame is two 16-bit samples, hence the
  // multiple of 4 above.
  EXPECT_NEAR(static_cast<double>(ReadSound(saved).frames), 0.5 * 48000, 48);

  auto both = RunProgram(GFXPROG_PATH, {"--headless", "--keys", "0.5:q", "--record-video", "-",
                                        "--record-audio", "-"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("only one recording or screenshot can go to standard output"),
            std::string::npos)
      << both.err;
}

// A FIFO gets the recording as it is made; a file gets true sizes in its WAV header.
TEST(RecordingPlaces, FifosGetTheStreamAndFilesTheirSizes) {
  TempDir dir("places");
  for (const char* name : {"sound.wav", "sound.flac"}) {
    // The name keeps its ending, as the recording's format is expected to follow it even for a
    // FIFO.
    const std::string fifo = dir.File(std::string("fifo.") + name);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    testsupport::RunResult r;
    // Opening a FIFO for writing blocks until it has a reader, so the reading has to go on while
    // the program runs.
    std::string received = testsupport::ReadFifoWhile(fifo, [&] {
      r = RunProgram(TESTPROG_PATH, {"--headless", "--keys", "0.5:7", "--record-audio", fifo});
    });
    EXPECT_EQ(r.status, 7) << r.err;
    Sound s = ReadSound(dir.Write(name, received));
    EXPECT_NEAR(static_cast<double>(s.frames), 0.5 * 48000, 48) << name;
    // The mask leaves the container type and drops the sample encoding, which shares the same
    // integer.
    EXPECT_EQ(s.format & SF_FORMAT_TYPEMASK,
              std::strstr(name, "flac") ? SF_FORMAT_FLAC : SF_FORMAT_WAV);
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  const std::string file = dir.File("file.wav");
  auto r = RunProgram(TESTPROG_PATH, {"--headless", "--keys", "0.5:7", "--record-audio", file});
  EXPECT_EQ(r.status, 7) << r.err;
  std::string wav = ReadText(file);
  ASSERT_GE(wav.size(), 44u);
  // The RIFF size leaves out the first 8 bytes and the data size the whole 44-byte header: 24000
  // frames give a file of 96044 bytes, with 96036 and 96000 in the two fields.
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(Le32(wav, 40), wav.size() - 44);
}

// The first signal ends the run the orderly way: exit procedures, complete recordings renamed
// into place, exit status 128 + the signal.
TEST(RecordingPlaces, ASignalStopsTheRunWithCompleteRecordings) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir("places");
    const std::string wav = dir.File("run.wav"), y4m = dir.File("run.y4m");
    const std::string err = dir.File("stderr.txt");
    ChildProcess child(GFXPROG_PATH, {"--headless", "--record-audio", wav, "--record-video", y4m},
                       {.errFile = err});
    // Under way: the video's temporary file holds frames.
    ASSERT_TRUE(WaitUntil([&] {
      // Temporary files carry the final name between dots. Waiting for more than three frames'
      // worth of bytes is what lets the check after the signal demand at least three whole frames.
      for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind(".run.y4m.", 0) == 0 &&
            e.file_size() > kY4mHeader.size() + 3 * kY4mFrameBytes)
          return true;
      return false;
    }));
    child.signal(sig);
    ChildProcess::End end = child.wait();
    // Exiting with 128 + the signal, such as 130 for SIGINT, is different from being killed by it:
    // the exit procedures had their turn.
    EXPECT_TRUE(end.exited) << "signal " << sig << " ended the process";
    EXPECT_EQ(end.status, 128 + sig);
    std::string messages = ReadText(err);
    EXPECT_EQ(messages.rfind(kWarning, 0), 0u) << messages;
    EXPECT_NE(messages.find("GFXPROG: stopped by signal " + std::to_string(sig)), std::string::npos)
        << messages;
    EXPECT_GE(WholeFrames(ReadText(y4m)), 3) << "signal " << sig;
    std::string sound = ReadText(wav);
    ASSERT_GE(sound.size(), 44u);
    EXPECT_EQ(Le32(sound, 4), sound.size() - 8) << "a complete WAV header";
    EXPECT_GT(ReadSound(wav).frames, 0);
    EXPECT_EQ(FolderEntries(dir.path()),
              (std::vector<std::string>{"run.wav", "run.y4m", "stderr.txt"}));
  }
}

// A run stuck writing (a FIFO nobody reads) cannot stop in order; a second signal ends it at
// once, and the temporary files go with it.
TEST(RecordingPlaces, ASecondSignalEndsAtOnceAndLeavesNothing) {
  TempDir dir("places");
  const std::string fifo = dir.File("video.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // A non-blocking open for reading succeeds without a writer, and it lets the child open its end.
  // Since nothing is ever read, the pipe fills and the child's write blocks.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ChildProcess child(GFXPROG_PATH,
                     {"--headless", "--record-audio", dir.File("run.wav"), "--record-video", fifo});
  ASSERT_TRUE(WaitUntil([&] {
    // FIONREAD tells how many bytes wait in the pipe. A frame of 384006 bytes is far more than a
    // pipe holds by default, so queued bytes mean the child is in, or close to, a write that
    // cannot finish.
    int queued = 0;
    return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= 4096;
  })) << "frames on their way";
  EXPECT_EQ(FolderEntries(dir.path()).size(), 2u) << "the FIFO and the sound's temporary file";
  // Two different signals, so that neither can merge into the other while pending.
  child.signal(SIGINT);
  child.signal(SIGTERM);
  ChildProcess::End end = child.wait();
  ::close(reader);
  // This time the process is killed by the second signal, so there is no exit status to compare.
  EXPECT_FALSE(end.exited);
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"video.fifo"}));
}

// Standard output a pipe whose reader has gone (`| head -c 1000` after its bytes): each output
// fails like any write that cannot be done, in words (once) and with status 3, rather than
// SIGPIPE ending the run without a word; and an output made while the program runs ends the
// run there, long before its hour of virtual time is up: nobody reads what it would make.
TEST(RecordingPlaces, AClosedPipeIsAnOutputThatFailed) {
  TempDir dir("places");
  struct Case {
    std::vector<std::string> output;
    const char* said;
  };
  for (const Case& c : {Case{{"--record-video", "-"}, "--record-video: cannot write '-'"},
                        Case{{"--record-audio", "-"}, "--record-audio: cannot write '-'"},
                        Case{{"--trace-ports", "20:-"}, "--trace-ports: -:"},
                        Case{{"--screenshot", "0.2:-"}, "--screenshot: cannot write '-'"},
                        Case{{"--screenshot", "exit:-"}, "--screenshot: cannot write '-'"}}) {
    const bool atExit = c.output.back() == "exit:-";
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    const std::string errFile = dir.File("stderr.txt");
    int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(err, 0);
    std::vector<std::string> args = {"--headless", "--max-time", atExit ? "0.5" : "3600"};
    args.insert(args.end(), c.output.begin(), c.output.end());
    pid_t pid = testsupport::StartChild(GFXPROG_PATH, args, {}, pipeEnds[1], err);
    ::close(pipeEnds[1]);
    ::close(err);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string said = ReadText(errFile);
    ASSERT_TRUE(WIFEXITED(status)) << c.said << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    auto first = said.find("Broken pipe");
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("Broken pipe", first + 1), std::string::npos) << "said once: " << said;
    if (!atExit) {
      EXPECT_EQ(said.find("time limit"), std::string::npos) << said;
    }
  }
}

}  // namespace
