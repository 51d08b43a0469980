// The window for real: a graphics program runs under a virtual X server (Xvfb), its window is
// grabbed with ImageMagick's import and its pixels checked; keys and clicks come through the X
// server from xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "pc/video/vga_timing.h"
#include "programs/png_image.h"
#include "support/child_process.h"
#include "support/prerequisites.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::ChildSetup;
using testsupport::ExitCode;
using testsupport::ReadText;
using testsupport::RunTool;

const std::string kProgram = GFXPROG_PATH;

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
    server_ = new testsupport::VirtualDisplay();
    display_ = server_->display();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (display_.empty()) return testsupport::MissingPrerequisite("Xvfb could not be started");
    dir_ = fs::temp_directory_path() / ("window_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A program run in the virtual X server, without sound.
  ChildSetup InWindow(ChildSetup setup = {}) const {
    setup.env.insert(setup.env.begin(), {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"});
    setup.leakChecks = false;
    return setup;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Grabs the program's window until `good` accepts the picture, for at most `limit`.
  std::optional<Image> GrabUntil(const std::function<bool(const Image&)>& good,
                                 std::chrono::seconds limit = 20s) {
    auto end = std::chrono::steady_clock::now() + limit;
    std::optional<Image> last;
    while (std::chrono::steady_clock::now() < end) {
      // import waits for a click when its window does not exist: find a shown one first, and
      // give up on a grab that hangs all the same (the window may close in between).
      std::string ids = Path("ids.txt"), file = Path("grab.ppm");
      if (RunTool("xdotool", {"search", "--onlyvisible", "--name", "^GFXPROG"},
                  {"DISPLAY=" + display_}, ids) == 0) {
        std::string id = ReadText(ids).substr(0, ReadText(ids).find('\n'));
        if (!id.empty() &&
            RunTool("import", {"-display", display_, "-window", id, "-depth", "8", file}, {}, {},
                    5s) == 0) {
          last = ReadPpm(file);
          if (last && good(*last)) return last;
        }
      }
      std::this_thread::sleep_for(200ms);
    }
    return last;
  }

  int Xdotool(const std::vector<std::string>& args) { return testsupport::Xdotool(display_, args); }
  // Presses `key` in the window and waits until one more line of `err` holds `said`.
  void PressAndWait(const std::string& err, const std::string& key, const std::string& said);

  // Waits until the file holds `text` (standard error is written as it comes).
  bool WaitForText(const std::string& path, const std::string& text,
                   std::chrono::seconds limit = 20s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (ReadText(path).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  bool FocusTheWindow() {
    return Xdotool({"search", "--sync", "--onlyvisible", "--name", "^GFXPROG", "windowfocus",
                    "--sync"}) == 0;
  }

  bool TitleIs(const std::string& title) {
    return Xdotool({"search", "--name", "^" + title + "$"}) == 0;
  }

  // The one file in the test's folder whose name ends in `extension`.
  std::string OnlyFile(const std::string& extension) const {
    std::string found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name.size() > extension.size() &&
          name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        if (!found.empty()) return "more than one";
        found = name;
      }
    }
    return found;
  }

  static inline testsupport::VirtualDisplay* server_ = nullptr;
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
    std::string renderer = {};  // SDL_RENDER_DRIVER; none: the window's choice
  };
  const Case cases[] = {
      {{"--scale", "2"}, 640, 400},
      {{"--scale", "1", "--aspect"}, 320, 240},
      // A renderer asked for is used even without a graphics card.
      {{"--scale", "2"}, 640, 400, "opengl"},
      {{"--scale", "1", "--aspect"}, 320, 240, "opengl"},
      {{"--scale", "2"}, 640, 400, "software"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderer.empty() ? "the window's renderer" : c.renderer);
    // The window stays until the test has its picture, however slowly the grabs come.
    std::vector<std::string> args{"--keys", "0.3:f", "--max-time", "120"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string err = Path("err.txt");
    ChildSetup setup{.errFile = err};
    if (!c.renderer.empty()) setup.env.push_back("SDL_RENDER_DRIVER=" + c.renderer);
    ChildProcess child(kProgram, args, InWindow(setup));
    auto img = GrabUntil(BarsOnTopGreenBelow);
    child.signal(SIGTERM);
    ASSERT_TRUE(img.has_value()) << "no window; the program said:\n" << ReadText(err);
    EXPECT_EQ(img->width, c.width);
    EXPECT_EQ(img->height, c.height);
    EXPECT_TRUE(BarsOnTopGreenBelow(*img)) << "picture not as drawn";
    // Each VGA pixel is a whole block: the bars' edges fall on multiples of the scale.
    int edge = c.width / 4;
    EXPECT_EQ(img->at(edge - 1, 5), kBars[0]);
    EXPECT_EQ(img->at(edge, 5), kBars[1]);
    EXPECT_EQ(ExitCode(child, 30s), 128 + SIGTERM);
  }
}

TEST_F(WindowTest, AScaleTooLargeForTheScreenIsCappedWithANote) {
  // The virtual screen is 1024x768: 3 is the largest scale that fits, with room for a frame.
  std::string err = Path("err.txt");
  ChildProcess child(kProgram, {"--scale", "8", "--keys", "0.3:f", "--max-time", "120"},
                     InWindow({.errFile = err}));
  auto img = GrabUntil(BarsOnTopGreenBelow);
  child.signal(SIGTERM);
  ASSERT_TRUE(img.has_value()) << "no window; the program said:\n" << ReadText(err);
  EXPECT_EQ(img->width, 960);
  EXPECT_EQ(img->height, 600);
  EXPECT_EQ(ExitCode(child, 30s), 128 + SIGTERM);
  const std::string note = "GFXPROG: --scale 8 does not fit the screen; using 3\n";
  EXPECT_EQ(ReadText(err).substr(0, note.size()), note);
}

TEST_F(WindowTest, AGrownWindowShowsThePictureScaledWholeAndCentredOnBlack) {
  std::string err = Path("err.txt");
  ChildProcess child(kProgram, {"--scale", "1", "--keys", "0.3:f", "--max-time", "120"},
                     InWindow({.errFile = err}));
  ASSERT_TRUE(GrabUntil(BarsOnTopGreenBelow).has_value()) << "no window; the program said:\n"
                                                          << ReadText(err);
  // Moved to the corner: a grab leaves out what is off the screen.
  ASSERT_EQ(Xdotool({"search", "--onlyvisible", "--name", "^GFXPROG", "windowmove", "0", "0",
                     "windowsize", "660", "440"}),
            0);
  // Twice the size fits: 640x400, with bars of 10 pixels left and right, 20 above and below.
  constexpr std::array<int, 3> kBlack{0, 0, 0};
  auto letterboxed = [&](const Image& img) {
    if (img.width != 660 || img.height != 440) return false;
    for (auto [x, y] : {std::pair{0, 0}, {659, 439}, {9, 220}, {650, 220}, {330, 19}, {330, 420}})
      if (img.at(x, y) != kBlack) return false;
    for (int i = 0; i < 4; ++i)
      if (img.at(10 + 80 * (2 * i + 1), 120) != kBars[i]) return false;
    return img.at(10, 20) == kBars[0] && img.at(649, 419) == kGreen &&
           img.at(10 + 160 - 1, 21) == kBars[0] && img.at(10 + 160, 21) == kBars[1];
  };
  auto img = GrabUntil(letterboxed);
  child.signal(SIGTERM);
  ASSERT_TRUE(img.has_value());
  EXPECT_TRUE(letterboxed(*img)) << "picture not letterboxed at twice the size";
  EXPECT_EQ(ExitCode(child, 30s), 128 + SIGTERM);
}

TEST_F(WindowTest, AStillPictureTakesANewPaletteAtOnce) {
  std::string err = Path("err.txt");
  ChildProcess child(kProgram, {"--scale", "2", "--max-time", "60"}, InWindow({.errFile = err}));
  // The bars, then frame after frame the same: those need not be drawn again.
  ASSERT_TRUE(GrabUntil([](const Image& img) { return img.at(80, 200) == kBars[0]; }))
      << "no window; the program said:\n"
      << ReadText(err);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(FocusTheWindow());
  // Only the DAC changes, not a byte of video memory.
  ASSERT_EQ(Xdotool({"key", "c"}), 0);
  constexpr std::array<int, 3> kMagenta{255, 0, 255};
  auto recoloured = [&](const Image& img) {
    if (img.at(80, 200) != kMagenta) return false;
    for (int i = 1; i < 4; ++i)
      if (img.at(160 * i + 80, 200) != kBars[static_cast<std::size_t>(i)]) return false;
    return true;
  };
  auto img = GrabUntil(recoloured);
  child.signal(SIGTERM);
  ASSERT_TRUE(img.has_value());
  EXPECT_TRUE(recoloured(*img)) << "the first bar is not magenta, or the others changed";
  EXPECT_EQ(ExitCode(child, 30s), 128 + SIGTERM);
}

TEST_F(WindowTest, HostKeysAndClicksReachTheProgram) {
  std::string out = Path("out.txt");
  ChildProcess child(kProgram, {"--scale", "2", "--max-time", "60"}, InWindow({.outFile = out}));
  auto bars = GrabUntil([](const Image& img) { return img.at(80, 300) == kBars[0]; });
  ASSERT_TRUE(bars.has_value()) << "no window";
  ASSERT_TRUE(FocusTheWindow());
  ASSERT_EQ(Xdotool({"key", "f"}), 0);
  EXPECT_TRUE(GrabUntil(BarsOnTopGreenBelow).has_value()) << "the f key did not arrive";
  // The first click takes the mouse and puts the program's mouse under the pointer: window
  // (100, 100) at scale 2 is VGA pixel (50, 50), which the driver reports as (100, 50) in mode
  // 13h. It does not reach the program, which a click would end.
  ASSERT_EQ(Xdotool({"search", "--onlyvisible", "--name", "GFXPROG", "mousemove", "--window", "%1",
                     "100", "100", "click", "1"}),
            0);
  ASSERT_EQ(Xdotool({"key", "p"}), 0);
  // Keys wait in the BIOS buffer while moves reach the driver at once: the position must be
  // printed before the mouse moves on.
  ASSERT_TRUE(WaitForText(out, "mouse ")) << "the p key did not arrive";
  // From then on the mouse follows the host's: 40 by 20 screen pixels are 20 by 10 mickeys.
  ASSERT_EQ(Xdotool({"mousemove_relative", "--sync", "40", "20"}), 0);
  ASSERT_EQ(Xdotool({"key", "p"}), 0);
  ASSERT_TRUE(WaitForText(out, "\nmouse ")) << "the second p key did not arrive: " << ReadText(out);
  ASSERT_EQ(Xdotool({"click", "1"}), 0);
  EXPECT_EQ(ExitCode(child, 30s), 7) << "the second click did not reach the program's handler";
  std::string printed = ReadText(out);
  auto second = printed.find('\n') + 1;
  ASSERT_EQ(printed.substr(0, second), "mouse 100 50\n") << printed;
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(printed.c_str() + second, "mouse %d %d", &x, &y), 2) << printed;
  EXPECT_GT(x, 100) << printed;
  EXPECT_GT(y, 50) << printed;
}

// A click whose press and release the window takes from the display in one look: a program that
// polls the buttons sees the press only if it runs between the two. Both come in one look when
// the process was stopped while they came, or while the run is paused.
TEST_F(WindowTest, AClickTakenInOneLookReachesAProgramThatPollsTheButtons) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "stopped");
    std::string out = Path("out.txt"), err = Path("err.txt");
    ChildProcess child(kProgram, {"--scale", "2", "--max-time", "30"},
                       InWindow({.outFile = out, .errFile = err}));
    ASSERT_TRUE(GrabUntil([](const Image& img) { return img.at(80, 300) == kBars[0]; }))
        << "no window";
    ASSERT_TRUE(FocusTheWindow());
    // The first click takes the mouse; then the program polls, which 'p' shows it has begun.
    ASSERT_EQ(Xdotool({"search", "--onlyvisible", "--name", "GFXPROG", "mousemove", "--window",
                       "%1", "100", "100", "click", "1"}),
              0);
    ASSERT_EQ(Xdotool({"key", "b", "p"}), 0);
    ASSERT_TRUE(WaitForText(out, "mouse ")) << "the keys did not arrive";
    if (paused) {
      ASSERT_EQ(Xdotool({"key", "alt+Pause"}), 0);
      ASSERT_TRUE(WaitForText(err, "GFXPROG: paused")) << ReadText(err);
    } else {
      child.signal(SIGSTOP);
    }
    ASSERT_EQ(Xdotool({"mousedown", "1", "mouseup", "1"}), 0);
    if (paused)
      ASSERT_EQ(Xdotool({"key", "alt+Pause"}), 0);
    else
      child.signal(SIGCONT);
    EXPECT_EQ(ExitCode(child, 60s), 8) << "the click was lost: " << ReadText(err);
  }
}

// The window's own keys, and the click that takes the mouse: each says what it did in one line
// on standard error and in the title.
TEST_F(WindowTest, WindowKeysAndTheMouseGrabSayWhatTheyDid) {
  std::string err = Path("err.txt");
  ChildProcess child(kProgram, {"--scale", "1", "--max-time", "60"}, InWindow({.errFile = err}));
  ASSERT_TRUE(GrabUntil([](const Image& img) { return img.at(40, 100) == kBars[0]; }))
      << ReadText(err);
  ASSERT_TRUE(FocusTheWindow());
  struct Step {
    std::vector<std::string> xdotool;
    std::string message;
    std::string title;  // as a pattern for xdotool's search
  };
  const Step steps[] = {
      {{"key", "ctrl+F10"}, "the mouse is not captured", "GFXPROG - the mouse is not captured"},
      {{"search", "--onlyvisible", "--name", "^GFXPROG", "mousemove", "--window", "%1", "50", "50",
        "click", "1"},
       "mouse captured, Ctrl+F10 releases it",
       "GFXPROG - mouse captured, Ctrl\\+F10 releases it"},
      {{"key", "ctrl+F10"}, "mouse released", "GFXPROG - mouse released"},
      {{"key", "alt+Return"},
       "full screen (Alt+Enter leaves it)",
       "GFXPROG - full screen \\(Alt\\+Enter leaves it\\)"},
      {{"key", "alt+Return"}, "full screen off", "GFXPROG - full screen off"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.message);
    ASSERT_EQ(Xdotool(step.xdotool), 0);
    EXPECT_TRUE(WaitForText(err, "GFXPROG: " + step.message + "\n")) << ReadText(err);
    EXPECT_TRUE(TitleIs(step.title));
  }
  child.signal(SIGTERM);
  EXPECT_EQ(ExitCode(child, 30s), 128 + SIGTERM);
}

TEST_F(WindowTest, FastRunsAsFastAsItCanWithTheWindowShowingAndNoSound) {
  std::string err = Path("err.txt");
  // A minute of virtual time: in step with the wall clock it would outlast the wait.
  ChildProcess child(kProgram, {"--fast", "--verbose", "--scale", "1", "--max-time", "60"},
                     InWindow({.errFile = err}));
  EXPECT_EQ(ExitCode(child, 30s), 124) << ReadText(err);
  std::string report = ReadText(err);
  unsigned long long shown = 0;
  auto at = report.find("GFXPROG: window: ");
  ASSERT_NE(at, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + at, "GFXPROG: window: %llu frames shown", &shown), 1);
  EXPECT_GT(shown, 0u) << report;
  EXPECT_EQ(report.find("sound"), std::string::npos) << "an audio device was opened: " << report;
}

TEST_F(WindowTest, HotkeysSaveThePictureTheSoundAndTheVideo) {
  std::string out = Path("out.txt"), err = Path("err.txt");
  ChildProcess child(kProgram, {"--scale", "1", "--max-time", "60"},
                     InWindow({.outFile = out, .errFile = err, .workDir = dir_.string()}));
  ASSERT_TRUE(GrabUntil([](const Image& img) { return img.at(40, 100) == kBars[0]; }));
  ASSERT_TRUE(FocusTheWindow());
  struct Step {
    std::string key, message;
  };
  const Step steps[] = {
      {"ctrl+F5", "GFXPROG: screenshot saved as GFXPROG-"},
      {"ctrl+F6", "GFXPROG: recording sound to GFXPROG-"},
      {"ctrl+F6", "GFXPROG: sound saved as GFXPROG-"},
      {"ctrl+F7", "GFXPROG: recording video to GFXPROG-"},
      {"ctrl+F7", "GFXPROG: video saved as GFXPROG-"},
      {"ctrl+F8", "GFXPROG: state saved in GFXPROG-"},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(Xdotool({"key", step.key}), 0);
    ASSERT_TRUE(WaitForText(err, step.message)) << step.key << ": " << ReadText(err);
    // Some of the run between the start and the end of each recording.
    std::this_thread::sleep_for(300ms);
  }
  std::string video = OnlyFile(".y4m");
  std::string state = OnlyFile(".state");
  EXPECT_TRUE(TitleIs("GFXPROG - state saved in " + state)) << state;
  ASSERT_EQ(Xdotool({"key", "q"}), 0);
  EXPECT_EQ(ExitCode(child, 30s), 5) << "the hotkeys reached the program: " << ReadText(err);

  // The picture on screen as the VGA made it: 320x200, the four bars.
  progtest::PngImage png = progtest::ReadPng(Path(OnlyFile(".png")));
  EXPECT_EQ(png.width, 320) << OnlyFile(".png");
  EXPECT_EQ(png.height, 200);
  for (int i = 0; i < 4 && png.width == 320 && png.height == 200; ++i) {
    const std::uint8_t* p = png.at(80 * i + 40, 100);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), kBars[static_cast<std::size_t>(i)])
        << "bar " << i;
  }
  std::string wav = ReadText(Path(OnlyFile(".wav")));
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_GT(wav.size(), 44u + 4u * 4800u) << "a tenth of a second of sound at least";
  // The state in a folder of its own, in the graphics mode the program set.
  std::string text = ReadText(Path(state + "/state.txt"));
  EXPECT_NE(text.find("  mode graphics\n"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_regular_file(Path(state + "/page0.png")));
  std::string y4m = ReadText(Path(video));
  EXPECT_EQ(y4m.rfind("YUV4MPEG2 W640 H400", 0), 0u);
  EXPECT_NE(y4m.find("FRAME"), std::string::npos);
}

TEST_F(WindowTest, PauseHoldsTheRun) {
  std::string err = Path("err.txt");
  // Long enough for the pause key to come in time on a loaded machine.
  ChildProcess paused(kProgram, {"--scale", "1", "--max-time", "8"}, InWindow({.errFile = err}));
  ASSERT_TRUE(GrabUntil([](const Image& img) { return img.at(40, 100) == kBars[0]; }))
      << ReadText(err);
  ASSERT_TRUE(FocusTheWindow());
  ASSERT_EQ(Xdotool({"key", "alt+Pause"}), 0);
  // Where the run stands: its virtual time and the frame on screen.
  ASSERT_TRUE(WaitForText(err, "(Alt+Pause resumes, Ctrl+F11 steps a frame)\n")) << ReadText(err);
  {
    std::string said = ReadText(err);
    auto at = said.find("GFXPROG: paused at ");
    ASSERT_NE(at, std::string::npos) << said;
    double seconds = 0;
    long long frame = 0;
    char rest[64] = {};
    ASSERT_EQ(std::sscanf(said.c_str() + at, "GFXPROG: paused at %lf s, frame %lld %63[^\n]",
                          &seconds, &frame, rest),
              3)
        << said;
    EXPECT_STREQ(rest, "(Alt+Pause resumes, Ctrl+F11 steps a frame)");
    EXPECT_GT(seconds, 0);
    EXPECT_GT(frame, 0);
  }
  EXPECT_TRUE(
      TitleIs("GFXPROG - paused at [0-9.]+ s, frame [0-9]+ \\(Alt\\+Pause resumes, "
              "Ctrl\\+F11 steps a frame\\)"));
  // Longer than the whole run would take in step with the wall clock.
  std::this_thread::sleep_for(10s);
  EXPECT_TRUE(paused.running()) << "the run went on while paused";
  ASSERT_EQ(Xdotool({"key", "alt+Pause"}), 0);
  EXPECT_EQ(ExitCode(paused, 30s), 124);
  EXPECT_NE(ReadText(err).find("GFXPROG: resumed\n"), std::string::npos) << ReadText(err);
}

TEST_F(WindowTest, FastForwardHurriesTheRunWhileHeld) {
  std::string err = Path("err.txt");
  // Two minutes of virtual time while Alt+F12 is held: far quicker than the wall clock.
  ChildProcess hurried(kProgram, {"--scale", "1", "--max-time", "120"}, InWindow({.errFile = err}));
  ASSERT_TRUE(GrabUntil([](const Image& img) { return img.at(40, 100) == kBars[0]; }))
      << ReadText(err);
  ASSERT_TRUE(FocusTheWindow());
  ASSERT_EQ(Xdotool({"keydown", "alt+F12"}), 0);
  EXPECT_EQ(ExitCode(hurried, 60s), 124);
  Xdotool({"keyup", "alt+F12"});
  EXPECT_NE(ReadText(err).find("GFXPROG: fast forward (while Alt+F12 is held)\n"),
            std::string::npos)
      << ReadText(err);
}

TEST_F(WindowTest, CtrlF9EndsTheRunWith130) {
  ChildProcess child(kProgram, {"--scale", "1", "--max-time", "60"}, InWindow());
  ASSERT_TRUE(GrabUntil([](const Image& img) { return img.at(40, 100) == kBars[0]; }));
  ASSERT_TRUE(FocusTheWindow());
  ASSERT_EQ(Xdotool({"key", "ctrl+F9"}), 0);
  EXPECT_EQ(ExitCode(child, 30s), 130);
}

TEST_F(WindowTest, RecordingIsTheSameHeadlessAndInTheWindow) {
  std::string script = Path("run.txt");
  std::ofstream(script) << "0.3 key f\n0.6 mouse move 100 50\n0.9 mouse press left\n";
  std::string headless = Path("headless.y4m"), window = Path("window.y4m");
  std::string err = Path("err.txt");
  EXPECT_EQ(RunTool(kProgram, {"--headless", "--script", script, "--record-video", headless}, {}),
            7);
  ChildProcess child(kProgram,
                     {"--scale", "1", "--verbose", "--script", script, "--record-video", window},
                     InWindow({.errFile = err}));
  EXPECT_EQ(ExitCode(child, 60s), 7);
  EXPECT_NE(ReadText(err).find("GFXPROG: window: "), std::string::npos)
      << "the run did not use the window: " << ReadText(err);
  std::string a = ReadText(headless), b = ReadText(window);
  EXPECT_GT(a.size(), 640u * 400u * 30u) << "a second of frames or so";
  EXPECT_TRUE(a == b) << "recordings differ: " << a.size() << " and " << b.size() << " bytes";
}

// --- Frame step, --start-at and rewind ------------------------------------------------------

// The last "paused at T s, frame N" or "rewound to T s, frame N" the run said: N.
std::optional<long long> LastFrameSaid(const std::string& err) {
  std::optional<long long> last;
  std::size_t lastAt = 0;
  for (const char* what : {"paused at ", "rewound to ", "started at "}) {
    auto at = err.rfind(what);
    if (at == std::string::npos || (last && at < lastAt)) continue;
    double seconds = 0;
    long long frame = 0;
    if (std::sscanf(err.c_str() + at + std::strlen(what), "%lf s, frame %lld", &seconds, &frame) ==
        2) {
      last = frame;
      lastAt = at;
    }
  }
  return last;
}

// The virtual time, as an option's text, at which frame `n` has just been scanned out whole.
std::string JustAfterFrame(long long n) {
  pc::Nanos t = pc::vga_timing::TimeOfLine(n, pc::vga_timing::kDisplayLines) + 1000;
  return std::to_string(t / pc::kNanosPerSecond) + "." + [&] {
    std::string frac = std::to_string(t % pc::kNanosPerSecond);
    return std::string(9 - frac.size(), '0') + frac;
  }();
}

// Counts the lines of `err` that hold `text`.
int Count(const std::string& err, const std::string& text) {
  int n = 0;
  for (auto at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
  return n;
}

// Presses `key` in the window and waits until one more line of the run's standard error `err`
// holds `said`: the hotkey was taken.
void WindowTest::PressAndWait(const std::string& err, const std::string& key,
                              const std::string& said) {
  int before = Count(ReadText(err), said);
  ASSERT_EQ(Xdotool({"key", key}), 0);
  auto end = std::chrono::steady_clock::now() + 30s;
  while (Count(ReadText(err), said) == before && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  ASSERT_GT(Count(ReadText(err), said), before) << key << ": " << ReadText(err);
}

// Paused at --start-at's moment, the window shows the picture a headless run has there; each
// Ctrl+F11 then shows the next frame whole, the one a headless run has just finished.
TEST_F(WindowTest, StartAtShowsThePictureThereAndEachStepTheNextFrame) {
  const std::string scroll = SCROLL640_PATH;
  std::string err = Path("err.txt");
  ChildProcess child(scroll, {"--scale", "1", "--start-at", "2", "--paused", "--max-time", "60"},
                     InWindow({.errFile = err, .workDir = dir_.string()}));
  ASSERT_TRUE(WaitForText(err, "SCROLL640: started at 2.0")) << ReadText(err);
  ASSERT_TRUE(WaitForText(err, "paused (Alt+Pause resumes)\n")) << ReadText(err);
  ASSERT_EQ(Xdotool({"search", "--sync", "--onlyvisible", "--name", "^SCROLL640", "windowfocus",
                     "--sync"}),
            0);
  std::vector<std::pair<std::string, std::string>> shots;  // the window's, the headless time
  auto saveShown = [&](const std::string& at) {
    int before = Count(ReadText(err), "screenshot saved as ");
    ASSERT_EQ(Xdotool({"key", "ctrl+F5"}), 0);
    auto end = std::chrono::steady_clock::now() + 20s;
    while (Count(ReadText(err), "screenshot saved as ") == before &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
    std::string text = ReadText(err);
    auto name = text.rfind("screenshot saved as ");
    ASSERT_NE(name, std::string::npos) << text;
    name += std::string("screenshot saved as ").size();
    shots.emplace_back(text.substr(name, text.find('\n', name) - name), at);
  };
  saveShown("2");
  std::optional<long long> frame = LastFrameSaid(ReadText(err));
  ASSERT_TRUE(frame.has_value()) << ReadText(err);
  for (int step = 1; step <= 2; ++step) {
    SCOPED_TRACE(step);
    int before = Count(ReadText(err), "paused at ");
    ASSERT_EQ(Xdotool({"key", "ctrl+F11"}), 0);
    auto end = std::chrono::steady_clock::now() + 20s;
    while (Count(ReadText(err), "paused at ") == before && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
    std::optional<long long> next = LastFrameSaid(ReadText(err));
    ASSERT_EQ(next, *frame + 1) << ReadText(err);
    frame = next;
    saveShown(JustAfterFrame(*frame));
  }
  ASSERT_EQ(Xdotool({"key", "ctrl+F9"}), 0);
  EXPECT_EQ(ExitCode(child, 30s), 130);
  for (std::size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE(shots[i].second);
    std::string reference = Path("reference.png");
    ASSERT_EQ(RunTool(scroll,
                      {"--headless", "--max-time", "3", "--screenshot",
                       shots[i].second + ":" + reference},
                      {}),
              124);
    EXPECT_TRUE(ReadText(Path(shots[i].first)) == ReadText(reference))
        << shots[i].first << " is not the picture a headless run has at " << shots[i].second;
  }
}

// A run opened at --start-at, stepped, rewound, stepped again and let go to its end records
// what a headless run with the same script records, byte for byte: the replay gives the same
// machine, the recording holds the replayed part once, and the script goes on after the moment.
TEST_F(WindowTest, ARewoundRunRecordsWhatAHeadlessRunRecords) {
  struct Case {
    std::string program;
    std::vector<std::string> input;
    std::string startAt;
    std::string maxTime;
  };
  std::string mouse = Path("mouse.txt");
  std::ofstream(mouse) << "0.5 mouse move 100 50\n3 mouse move 200 120\n6.5 mouse move 20 20\n"
                          "7.5 key space\n";
  const Case cases[] = {
      {SCROLL640_PATH, {"--keys", "1:plus,6:plus,8:minus"}, "6.5", "9"},
      {SHAPES_PATH,
       {"--keys", "0.5:space,1:space,1.5:space,2.5:space,3.5:space,6.5:space,8:space"},
       "6",
       "12"},
      {PALFADE_PATH, {"--keys", "2:space,4:space,6:space,7:space,8:space,10.5:space"}, "7.5", "20"},
      {MOUSEDEMO_PATH, {"--script", mouse}, "7", "12"},
      {BLITTO_PATH,
       {"--dir", ASSETS_DIR, "--keys", "1:space,2:space,3:space,6:space,8:space"},
       "7",
       "9"},
      // Ending by itself after 4.4 s: back to the start.
      {BLOCKSCROLL_PATH, {"--keys", "1.5:space"}, "4", "30"},
      {SCRSTATE_PATH, {"--keys", "3:space"}, "2.5", "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::string reference = Path("reference.y4m"), window = Path("window.y4m");
    std::vector<std::string> headless{"--headless", "--max-time", c.maxTime, "--record-video",
                                      reference};
    headless.insert(headless.end(), c.input.begin(), c.input.end());
    int status = RunTool(c.program, headless, {}, {}, 120s);
    std::vector<std::string> shown{"--fast",   "--scale",    "1",       "--start-at",     c.startAt,
                                   "--paused", "--max-time", c.maxTime, "--record-video", window};
    shown.insert(shown.end(), c.input.begin(), c.input.end());
    std::string err = Path("err.txt");
    ChildProcess child(c.program, shown, InWindow({.errFile = err}));
    ASSERT_TRUE(WaitForText(err, "paused (Alt+Pause resumes)\n")) << ReadText(err);
    std::string title = fs::path(c.program).filename().string();
    for (char& ch : title) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_EQ(Xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title, "windowfocus",
                       "--sync"}),
              0);
    struct Step {
      std::string key, said;
    };
    const Step steps[] = {{"ctrl+F11", "paused at "},
                          {"alt+F11", "rewound to "},
                          {"ctrl+F11", "paused at "},
                          {"ctrl+F11", "paused at "},
                          {"alt+Pause", "resumed"}};
    for (const Step& step : steps) {
      int before = Count(ReadText(err), step.said);
      ASSERT_EQ(Xdotool({"key", step.key}), 0);
      auto end = std::chrono::steady_clock::now() + 30s;
      while (Count(ReadText(err), step.said) == before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
      ASSERT_GT(Count(ReadText(err), step.said), before) << step.key << ": " << ReadText(err);
    }
    EXPECT_EQ(ExitCode(child, 120s), status) << ReadText(err);
    std::string a = ReadText(reference), b = ReadText(window);
    EXPECT_GT(a.size(), 640u * 400u * 70u) << "some seconds of frames";
    EXPECT_TRUE(a == b) << "recordings differ: " << a.size() << " and " << b.size() << " bytes\n"
                        << ReadText(err);
    std::string said = ReadText(err);
    EXPECT_NE(said.find("rewinding to " + std::to_string(std::max(0, std::stoi(c.startAt) - 5))),
              std::string::npos)
        << said;
  }
}

// The host's input before the moment a rewind goes back to is replayed; what came later is gone.
TEST_F(WindowTest, ARewindReplaysTheInputBeforeItsMomentAndDropsTheRest) {
  std::string err = Path("err.txt");
  // Paused at the first frame; running fast, ten seconds of virtual time go by in far less
  // than a second.
  ChildProcess child(kProgram, {"--fast", "--paused", "--scale", "1", "--max-time", "86400"},
                     InWindow({.errFile = err, .workDir = dir_.string()}));
  ASSERT_TRUE(WaitForText(err, "GFXPROG: paused at ")) << ReadText(err);
  ASSERT_TRUE(FocusTheWindow());
  // Each key, then the line that says it was taken; "paused at" lines give the virtual time.
  auto press = [&](const std::string& key, const std::string& said) {
    PressAndWait(err, key, said);
  };
  auto lastTime = [&](const std::string& what) {
    std::string text = ReadText(err);
    auto at = text.rfind(what);
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + what.size()));
  };
  auto shown = [&]() -> std::optional<progtest::PngImage> {
    int before = Count(ReadText(err), "screenshot saved as ");
    press("ctrl+F5", "screenshot saved as ");
    if (Count(ReadText(err), "screenshot saved as ") == before) return std::nullopt;
    std::string text = ReadText(err);
    auto name = text.rfind("screenshot saved as ") + std::string("screenshot saved as ").size();
    return progtest::ReadPng(Path(text.substr(name, text.find('\n', name) - name)));
  };
  auto colour = [](const progtest::PngImage& png, int x, int y) {
    const std::uint8_t* p = png.at(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  constexpr std::array<int, 3> kMagenta{255, 0, 255};
  // 'c' given while paused reaches the machine at that moment.
  double keyAt = lastTime("paused at ");
  ASSERT_EQ(Xdotool({"key", "c"}), 0);
  press("alt+Pause", "resumed");
  std::this_thread::sleep_for(300ms);
  press("alt+Pause", "paused at ");
  double pausedAt = lastTime("paused at ");
  ASSERT_GT(pausedAt, keyAt + 10) << ReadText(err);
  auto live = shown();
  ASSERT_TRUE(live.has_value());
  ASSERT_EQ(colour(*live, 40, 100), kMagenta) << "the key did not reach the program";
  // Back five seconds: the 'c' came before, and is replayed.
  press("alt+F11", "rewound to ");
  double first = lastTime("rewound to ");
  EXPECT_NEAR(first, pausedAt - 5, 0.01) << ReadText(err);
  auto png = shown();
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(colour(*png, 40, 100), kMagenta) << "the key before the moment was not replayed\n"
                                             << ReadText(err);
  EXPECT_EQ(colour(*png, 120, 150), kBars[1]);
  // 'f' now, then back five seconds more: it came after the moment, and is gone.
  ASSERT_EQ(Xdotool({"key", "f"}), 0);
  std::this_thread::sleep_for(300ms);
  press("alt+F11", "rewound to ");
  EXPECT_NEAR(lastTime("rewound to "), first - 5, 0.01) << ReadText(err);
  png = shown();
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(colour(*png, 40, 100), kMagenta);
  EXPECT_EQ(colour(*png, 120, 150), kBars[1]) << "the key after the moment was replayed";
  // Going on, the program takes the keys given from here.
  press("alt+Pause", "resumed");
  ASSERT_EQ(Xdotool({"key", "q"}), 0);
  EXPECT_EQ(ExitCode(child, 30s), 5) << ReadText(err);
}

// The input recorded by a run that was rewound is that of the run as it finally went: replayed
// headless, it gives the window's recording byte for byte, with the key given before the
// rewind gone and the one given after it kept.
TEST_F(WindowTest, ARewoundRunRecordsTheInputOfTheRunAsItWent) {
  std::string err = Path("err.txt"), input = Path("input.txt");
  std::string window = Path("window.y4m"), replayed = Path("replayed.y4m");
  ChildProcess child(kProgram,
                     {"--fast", "--scale", "1", "--start-at", "6", "--paused", "--max-time", "6.5",
                      "--keys", "0.3:f", "--record-input", input, "--record-video", window},
                     InWindow({.errFile = err}));
  ASSERT_TRUE(WaitForText(err, "paused (Alt+Pause resumes)\n")) << ReadText(err);
  ASSERT_TRUE(FocusTheWindow());
  auto press = [&](const std::string& key, const std::string& said) {
    PressAndWait(err, key, said);
  };
  ASSERT_EQ(Xdotool({"key", "c"}), 0);
  press("ctrl+F11", "paused at ");
  press("alt+F11", "rewound to ");
  ASSERT_EQ(Xdotool({"key", "c"}), 0);
  press("ctrl+F11", "paused at ");
  ASSERT_EQ(Xdotool({"key", "alt+Pause"}), 0);
  EXPECT_EQ(ExitCode(child, 60s), 124) << ReadText(err);
  std::string script = ReadText(input);
  EXPECT_EQ(Count(script, " down c\n"), 1) << script;
  EXPECT_EQ(Count(script, " up c\n"), 1) << script;
  EXPECT_EQ(
      RunTool(kProgram,
              {"--headless", "--script", input, "--max-time", "6.5", "--record-video", replayed},
              {}, {}, 60s),
      124);
  std::string a = ReadText(window), b = ReadText(replayed);
  EXPECT_GT(a.size(), 640u * 400u * 70u * 6u) << "six seconds of frames";
  EXPECT_TRUE(a == b) << "recordings differ: " << a.size() << " and " << b.size() << " bytes\n"
                      << script;
}

// What went out on standard output cannot be taken back: no rewind then, and the run goes on.
TEST_F(WindowTest, NoRewindWhileARecordingGoesToStandardOutput) {
  std::string err = Path("err.txt");
  ChildProcess child(kProgram, {"--scale", "1", "--max-time", "60", "--record-video", "-"},
                     InWindow({.outFile = Path("video.y4m"), .errFile = err}));
  ASSERT_TRUE(GrabUntil([](const Image& img) { return img.at(40, 100) == kBars[0]; }))
      << ReadText(err);
  ASSERT_TRUE(FocusTheWindow());
  ASSERT_EQ(Xdotool({"key", "alt+F11"}), 0);
  EXPECT_TRUE(WaitForText(err, "GFXPROG: no rewind: an output goes to standard output or a FIFO"))
      << ReadText(err);
  ASSERT_EQ(Xdotool({"key", "q"}), 0);
  EXPECT_EQ(ExitCode(child, 30s), 5) << ReadText(err);
  EXPECT_EQ(ReadText(err).find("rewinding"), std::string::npos);
}

}  // namespace
