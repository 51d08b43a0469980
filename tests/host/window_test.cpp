// The window for real: a graphics program runs under a virtual X server (Xvfb), its window is
// grabbed with ImageMagick's import and its pixels checked; keys and clicks come through the X
// server from xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "support/prerequisites.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kProgram = GFXPROG_PATH;

// Starts argv[0] (searched in PATH) with extra environment, standard input from /dev/null
// and its output into files; returns its pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& out = "/dev/null", const std::string& err = "/dev/null") {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The desktop bus library SDL opens keeps blocks to the end of the process; in sanitizer
    // builds that would count as a leak of the window path. Memory errors are still caught.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::freopen("/dev/null", "r", stdin);
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Exit status, or nothing when it did not end in time (it is then killed).
std::optional<int> WaitFor(pid_t pid, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(50ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& out = "/dev/null") {
  return WaitFor(Spawn(argv, env, out), 30s).value_or(-1);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Image {
  int width = 0, height = 0;
  std::string rgb;
  std::array<int, 3> at(int x, int y) const {
    auto i = static_cast<std::size_t>((y * width + x) * 3);
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
  }
};

// A binary PPM as import writes it.
std::optional<Image> ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  Image img;
  if (!(in >> magic >> img.width >> img.height >> maxval) || magic != "P6" || maxval != 255)
    return std::nullopt;
  in.get();
  img.rgb.resize(static_cast<std::size_t>(img.width * img.height * 3));
  if (!in.read(img.rgb.data(), static_cast<std::streamsize>(img.rgb.size()))) return std::nullopt;
  return img;
}

// The four bars of the test program (6-bit DAC values 42 and 63 widened to 170 and 255).
constexpr std::array<std::array<int, 3>, 4> kBars{
    {{0, 0, 170}, {0, 170, 0}, {170, 0, 0}, {255, 255, 85}}};
constexpr std::array<int, 3> kGreen{0, 170, 0};

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    xvfb_ = ::fork();
    if (xvfb_ == 0) {
      ::close(fds[0]);
      ::setsid();
      std::freopen("/dev/null", "r", stdin);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the display number it chose, then a newline, once it is ready.
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
  }
  void SetUp() override {
    if (display_.empty()) return testsupport::MissingPrerequisite("Xvfb could not be started");
    dir_ = fs::temp_directory_path() / ("window_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Env() const { return {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Grabs the program's window until `good` accepts the picture, for at most `limit`.
  std::optional<Image> GrabUntil(const std::function<bool(const Image&)>& good,
                                 std::chrono::seconds limit = 20s) {
    auto end = std::chrono::steady_clock::now() + limit;
    std::optional<Image> last;
    while (std::chrono::steady_clock::now() < end) {
      // import waits for a click when the window does not exist yet: find it first.
      std::string ids = Path("ids.txt"), file = Path("grab.ppm");
      if (RunTool({"xdotool", "search", "--name", "^GFXPROG"}, {"DISPLAY=" + display_}, ids) == 0) {
        std::string id = Slurp(ids).substr(0, Slurp(ids).find('\n'));
        if (RunTool({"import", "-display", display_, "-window", id, "-depth", "8", file}, {}) ==
            0) {
          last = ReadPpm(file);
          if (last && good(*last)) return last;
        }
      }
      std::this_thread::sleep_for(200ms);
    }
    return last;
  }

  int Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv, {"DISPLAY=" + display_});
  }

  static inline pid_t xvfb_ = -1;
  static inline std::string display_;
  fs::path dir_;
};

bool BarsOnTopGreenBelow(const Image& img) {
  for (int i = 0; i < 4; ++i) {
    int x = img.width * (2 * i + 1) / 8;
    if (img.at(x, img.height / 4) != kBars[i]) return false;
    if (img.at(x, img.height * 3 / 4) != kGreen) return false;
  }
  return true;
}

TEST_F(WindowTest, ShowsThePictureScaledAfterAScriptedKey) {
  struct Case {
    std::vector<std::string> options;
    int width, height;
  };
  const Case cases[] = {
      {{"--scale", "2"}, 640, 400},
      {{"--scale", "1", "--aspect"}, 320, 240},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{kProgram, "--keys", "0.3:f", "--max-time", "5"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    pid_t pid = Spawn(argv, Env());
    auto img = GrabUntil(BarsOnTopGreenBelow);
    ASSERT_TRUE(img.has_value()) << "no window";
    EXPECT_EQ(img->width, c.width);
    EXPECT_EQ(img->height, c.height);
    EXPECT_TRUE(BarsOnTopGreenBelow(*img)) << "picture not as drawn";
    // Each VGA pixel is a whole block: the bars' edges fall on multiples of the scale.
    int edge = c.width / 4;
    EXPECT_EQ(img->at(edge - 1, 5), kBars[0]);
    EXPECT_EQ(img->at(edge, 5), kBars[1]);
    EXPECT_EQ(WaitFor(pid, 30s), 124);
  }
}

TEST_F(WindowTest, HostKeysAndClicksReachTheProgram) {
  pid_t pid = Spawn({kProgram, "--scale", "2", "--max-time", "60"}, Env());
  auto bars = GrabUntil([](const Image& img) { return img.at(80, 300) == kBars[0]; });
  ASSERT_TRUE(bars.has_value()) << "no window";
  ASSERT_EQ(Xdotool({"search", "--sync", "--name", "GFXPROG", "windowfocus", "--sync"}), 0);
  ASSERT_EQ(Xdotool({"key", "f"}), 0);
  EXPECT_TRUE(GrabUntil(BarsOnTopGreenBelow).has_value()) << "the f key did not arrive";
  ASSERT_EQ(Xdotool({"search", "--name", "GFXPROG", "mousemove", "--window", "%1", "100", "100",
                     "click", "1"}),
            0);
  EXPECT_EQ(WaitFor(pid, 30s), 7) << "the click did not reach the program's mouse handler";
}

TEST_F(WindowTest, CtrlF9EndsTheRunWith130) {
  pid_t pid = Spawn({kProgram, "--scale", "1", "--max-time", "60"}, Env());
  ASSERT_TRUE(GrabUntil([](const Image& img) { return img.at(40, 100) == kBars[0]; }));
  ASSERT_EQ(Xdotool({"search", "--sync", "--name", "GFXPROG", "windowfocus", "--sync"}), 0);
  ASSERT_EQ(Xdotool({"key", "ctrl+F9"}), 0);
  EXPECT_EQ(WaitFor(pid, 30s), 130);
}

TEST_F(WindowTest, RecordingIsTheSameHeadlessAndInTheWindow) {
  std::string script = Path("run.txt");
  std::ofstream(script) << "0.3 key f\n0.6 mouse move 100 50\n0.9 mouse press left\n";
  std::string headless = Path("headless.y4m"), window = Path("window.y4m");
  std::string err = Path("err.txt");
  EXPECT_EQ(RunTool({kProgram, "--headless", "--script", script, "--record-video", headless}, {}),
            7);
  pid_t pid =
      Spawn({kProgram, "--scale", "1", "--verbose", "--script", script, "--record-video", window},
            Env(), "/dev/null", err);
  EXPECT_EQ(WaitFor(pid, 60s), 7);
  EXPECT_NE(Slurp(err).find("GFXPROG: window: "), std::string::npos)
      << "the run did not use the window: " << Slurp(err);
  std::string a = Slurp(headless), b = Slurp(window);
  EXPECT_GT(a.size(), 640u * 400u * 30u) << "a second of frames or so";
  EXPECT_TRUE(a == b) << "recordings differ: " << a.size() << " and " << b.size() << " bytes";
}

}  // namespace
