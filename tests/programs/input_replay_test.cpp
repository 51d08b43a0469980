// A run's input recorded with --record-input and played back by --script gives the same run, bit
// for bit: the same frames and the same sound. In the window (under a virtual X server, with keys
// and the mouse from xdotool), in a terminal (keys written into a pseudo-terminal) and headless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "program_dir.h"
#include "support/child_process.h"
#include "support/prerequisites.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

namespace progtest {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::ChildSetup;
using testsupport::ExitCode;
using testsupport::ReadText;
using testsupport::RunProgram;
using testsupport::RunResult;

const std::string kScroll640 = SCROLL640_PATH;
const std::string kMousedemo = MOUSEDEMO_PATH;
const std::string kShapes = SHAPES_PATH;
const std::string kTuneplay = TUNEPLAY_PATH;
const std::string kBlitto = BLITTO_PATH;
const std::string kAssets = ASSETS_DIR;

// Whether `text` holds `line` as one whole line.
bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class InputReplay : public ProgramTest {
 protected:
  // The outputs of a run: its input as a script, its video and its sound.
  std::vector<std::string> Recordings(const std::string& tag) const {
    return {"--record-input",   File(tag + ".txt"), "--record-video",
            File(tag + ".y4m"), "--record-audio",   File(tag + ".wav")};
  }
  // Plays `tag`'s recorded input headless into the recordings of `tag`-replay; expects the
  // same outputs, the same script among them, and the exit status.
  void ExpectTheReplayIsTheRun(const std::string& program, const std::string& tag, int status,
                               std::vector<std::string> args = {}) {
    std::vector<std::string> options{"--headless", "--script", File(tag + ".txt")};
    for (const std::string& o : Recordings(tag + "-replay")) options.push_back(o);
    options.insert(options.end(), args.begin(), args.end());
    RunResult replay = RunProgram(program, options);
    EXPECT_EQ(replay.status, status) << replay.err;
    for (const char* kind : {".y4m", ".wav", ".txt"}) {
      std::string run = ReadText(File(tag + kind)), again = ReadText(File(tag + "-replay" + kind));
      EXPECT_FALSE(run.empty()) << kind;
      EXPECT_TRUE(run == again) << kind << " differs: " << run.size() << " bytes in the run, "
                                << again.size() << " in its replay";
    }
  }
};

class InputReplayInAWindow : public InputReplay {
 protected:
  static void SetUpTestSuite() { server_ = new testsupport::VirtualDisplay(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_->display().empty())
      return testsupport::MissingPrerequisite("Xvfb could not be started");
    if (Xdotool({"version"}) != 0) return testsupport::MissingPrerequisite("no xdotool");
  }
  int Xdotool(const std::vector<std::string>& args) const {
    return testsupport::Xdotool(server_->display(), args);
  }
  // The program in the virtual X server, without a sound device (the sound is recorded all the
  // same), and its window focused.
  std::unique_ptr<ChildProcess> StartInWindow(const std::string& program, const std::string& title,
                                              const std::string& tag) {
    std::vector<std::string> args{"--scale", "2", "--max-time", "120"};
    for (const std::string& o : Recordings(tag)) args.push_back(o);
    auto child = std::make_unique<ChildProcess>(
        program, args,
        ChildSetup{.errFile = File("err.txt"),
                   .env = {"DISPLAY=" + server_->display(), "SDL_AUDIODRIVER=dummy"},
                   .leakChecks = false});
    EXPECT_EQ(Xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title, "windowfocus",
                       "--sync"}),
              0)
        << ReadText(File("err.txt"));
    // The window opens with the first graphics mode; what the program draws first has begun.
    std::this_thread::sleep_for(500ms);
    return child;
  }

  static inline testsupport::VirtualDisplay* server_ = nullptr;
};

TEST_F(InputReplayInAWindow, KeysTypedHeldAndShiftedReplayToTheSameFramesAndSound) {
  auto child = StartInWindow(kScroll640, "SCROLL640", "window");
  // '+' is Shift and '=' on the US keyboard; one held for a while; '-' alone; Esc ends it.
  for (const std::vector<std::string>& step :
       std::vector<std::vector<std::string>>{{"key", "shift+equal"},
                                             {"key", "shift+equal"},
                                             {"keydown", "shift+equal"},
                                             {"keyup", "shift+equal"},
                                             {"key", "minus"},
                                             {"key", "Escape"}}) {
    ASSERT_EQ(Xdotool(step), 0);
    std::this_thread::sleep_for(300ms);
  }
  ASSERT_EQ(ExitCode(*child, 60s), 0) << ReadText(File("err.txt"));
  std::string script = ReadText(File("window.txt"));
  for (const char* line : {"down lshift", "down =", "up =", "up lshift", "down -", "down esc"}) {
    EXPECT_NE(script.find(std::string(" ") + line + "\n"), std::string::npos)
        << line << " not in:\n"
        << script;
  }
  ExpectTheReplayIsTheRun(kScroll640, "window", 0);
}

TEST_F(InputReplayInAWindow, MouseMovesAndClicksReplayToTheSameFramesAndSound) {
  auto child = StartInWindow(kMousedemo, "MOUSEDEMO", "mouse");
  // The first click takes the mouse; moves by the host's pixels; the right button recentres
  // the arrow; the left one ends the program.
  ASSERT_EQ(Xdotool({"search", "--onlyvisible", "--name", "^MOUSEDEMO", "mousemove", "--window",
                     "%1", "100", "100", "click", "1"}),
            0);
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(Xdotool({"mousemove_relative", "--sync", "13", "7"}), 0);
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(Xdotool({"click", "3"}), 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Xdotool({"mousemove_relative", "--sync", "--", "-30", "25"}), 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Xdotool({"click", "1"}), 0);
  ASSERT_EQ(ExitCode(*child, 60s), 0) << ReadText(File("err.txt"));
  std::string script = ReadText(File("mouse.txt"));
  // Where the click put the arrow: window (100, 100) at scale 2 is VGA pixel (50, 50).
  for (const char* words : {" mouse move 50 50\n", " mouse mickeys ", " mouse press right\n",
                            " mouse release right\n", " mouse press left\n"})
    EXPECT_NE(script.find(words), std::string::npos) << words << " not in:\n" << script;
  ExpectTheReplayIsTheRun(kMousedemo, "mouse", 0);
}

TEST_F(InputReplayInAWindow, CtrlF9EndsTheRunWithItsInputWritten) {
  auto child = StartInWindow(kScroll640, "SCROLL640", "ended");
  ASSERT_EQ(Xdotool({"key", "shift+equal"}), 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Xdotool({"key", "ctrl+F9"}), 0);
  ASSERT_EQ(ExitCode(*child, 60s), 130) << ReadText(File("err.txt"));
  std::string script = ReadText(File("ended.txt"));
  EXPECT_NE(script.find(" down =\n"), std::string::npos) << script;
  // The window's own key never reached the program.
  EXPECT_EQ(script.find("f9"), std::string::npos) << script;
  EXPECT_NE(script.find("# the run ended at "), std::string::npos) << script;
}

// TUNEPLAY in a terminal: its keys come from a pseudo-terminal, its sound is recorded.
TEST_F(InputReplay, KeysTypedInATerminalReplayToTheSameSound) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::string terminal = ::ptsname(master);
  std::vector<std::string> args{"--record-input", File("terminal.txt"),
                                "--record-audio", File("terminal.wav"),
                                "--max-time",     "120",
                                "--dir",          kAssets,
                                "demo.cmod"};
  ChildProcess child(kTuneplay, args,
                     ChildSetup{.inFile = terminal,
                                .outFile = File("out.txt"),
                                .errFile = File("err.txt"),
                                .env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"}});
  // Keys are taken once the run has put the terminal in raw mode.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        struct termios t {};
        return ::tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) == 0;
      },
      60s))
      << ReadText(File("err.txt"));
  std::this_thread::sleep_for(1s);
  // Ctrl+A and a letter in one read: two keys at one moment; the first ends the player.
  ASSERT_EQ(::write(master, "\x01q", 2), 2);
  int status = ExitCode(child, 60s);
  ::close(master);
  ASSERT_EQ(status, 0) << ReadText(File("err.txt"));
  std::string script = ReadText(File("terminal.txt"));
  auto first = script.find(" key ctrl+a\n");
  ASSERT_NE(first, std::string::npos) << script;
  EXPECT_NE(script.find(" key q\n", first), std::string::npos) << script;

  std::vector<std::string> replay{"--headless",     "--script",         File("terminal.txt"),
                                  "--record-audio", File("replay.wav"), "--dir",
                                  kAssets,          "demo.cmod"};
  RunResult r = RunProgram(kTuneplay, replay);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string run = ReadText(File("terminal.wav")), again = ReadText(File("replay.wav"));
  EXPECT_GT(run.size(), 44u + 4u * 4800u) << "a tenth of a second of sound at least";
  EXPECT_NE(run.find_first_not_of('\0', 44), std::string::npos) << "only silence";
  EXPECT_TRUE(run == again) << "the sound differs: " << run.size() << " and " << again.size()
                            << " bytes";
}

// Headless: the recording of a scripted run is the script's effect, and replays as it.
TEST_F(InputReplay, AScriptedRunsRecordingReplaysItExactly) {
  // The seventh key ends shapes; a function or cursor key counts twice (0, then its code).
  std::string keys = "0.3:a,0.6:B,0.9:ctrl+c,1.2:f/0.25,1.5:kp7,1.8:shift+f2";
  std::vector<std::string> args{"--headless", "--keys", keys};
  for (const std::string& o : Recordings("keys")) args.push_back(o);
  RunResult r = RunProgram(kShapes, args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string script = ReadText(File("keys.txt"));
  for (const char* line : {"0.3 key a", "0.6 key B", "0.9 key ctrl+c", "1.2 down f", "1.45 up f",
                           "1.5 key kp7", "1.8 key shift+f2"})
    EXPECT_TRUE(HasLine(script, line)) << line << " not in:\n" << script;
  ExpectTheReplayIsTheRun(kShapes, "keys", 0);
}

// However the run ends, the input up to its end is written: stopped by a signal, or by a
// run-time error.
TEST_F(InputReplay, TheInputIsWrittenWhenTheRunIsStoppedOrFails) {
  {
    // SIGINT in the middle of a run that would go on for a minute.
    ChildProcess child(kScroll640,
                       {"--headless", "--realtime", "--keys", "0.1:plus,60:esc", "--record-input",
                        File("stopped.txt")},
                       ChildSetup{.errFile = File("err.txt")});
    std::this_thread::sleep_for(1s);
    child.signal(SIGINT);
    EXPECT_EQ(ExitCode(child, 30s), 130) << ReadText(File("err.txt"));
    std::string script = ReadText(File("stopped.txt"));
    EXPECT_TRUE(HasLine(script, "0.1 key +")) << script;
    EXPECT_EQ(script.find("60 key esc"), std::string::npos) << "a key that never came:\n" << script;
    EXPECT_NE(script.find("# the run ended at "), std::string::npos) << script;
  }
  {
    // blitto without its data ends with status 1 after a message.
    RunResult r = RunProgram(kBlitto, {"--headless", "--keys", "0:x", "--record-input",
                                       File("failed.txt"), "--dir", Dir().string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(HasLine(ReadText(File("failed.txt")), "0 key x")) << ReadText(File("failed.txt"));
  }
}

TEST_F(InputReplay, TheRecordingGoesToStandardOutputAndTheProgramsTextToStandardError) {
  RunResult r = RunProgram(kShapes, {"--headless", "--keys",
                                     "0.2:a,0.4:b,0.6:c,0.8:d,1:e,1.2:f,"
                                     "1.4:g",
                                     "--record-input", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("# The input of a run of SHAPES", 0), 0u) << r.out;
  EXPECT_TRUE(HasLine(r.out, "1.4 key g")) << r.out;
}

TEST_F(InputReplay, ABadNameIsRefusedBeforeTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--record-input", File("in.wav")}, "--record-input: '"},
      {{"--record-input", ""}, "--record-input: the file name is empty"},
      {{"--record-input", "-", "--record-video", "-"},
       "only one recording or screenshot can go to standard output"},
      {{"--record-input", File("no/such/folder/in.txt")}, "--record-input: "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--headless", "--keys", "0.1:esc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunProgram(kScroll640, args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace progtest
