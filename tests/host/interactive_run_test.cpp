// Runs without --headless where there is no display and no sound device: each missing piece of
// the host is one line of ours on standard error, and the run goes on without it (or stops at
// once when the user asked for that piece).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::ExitCode;
using testsupport::Lines;
using testsupport::ReadText;

const std::string kTextProgram = TESTPROG_PATH;
const std::string kGraphicsProgram = GFXPROG_PATH;
const std::string kSoundProgram = SOUNDPROG_PATH;

// No X server, no Wayland socket, no video driver forced; the sound goes to SDL's dummy device.
const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                          "SDL_AUDIODRIVER=dummy"};

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const testsupport::TempDir& dir) {
  std::string out = dir.File("out.txt"), err = dir.File("err.txt");
  ChildProcess child(argv[0], {argv.begin() + 1, argv.end()},
                     {.outFile = out, .errFile = err, .env = env, .leakChecks = false});
  Outcome o;
  o.status = ExitCode(child, 60s);
  o.out = ReadText(out);
  o.err = ReadText(err);
  return o;
}

TEST(InteractiveRun, WithoutADisplayAGraphicsProgramSaysSoAndGoesOnWithoutAWindow) {
  testsupport::TempDir dir("interactive_run");
  Outcome o = RunChild({kGraphicsProgram, "--verbose", "--keys", "0.5:q"}, kNoDisplay, dir);
  EXPECT_EQ(o.status, 5) << o.err;
  auto lines = Lines(o.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("GFXPROG: no window (no display: ", 0), 0u) << o.err;
  EXPECT_NE(lines[0].find("); running without one"), std::string::npos) << o.err;
  // The rest is --verbose's report, and nothing from the libraries underneath.
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("GFXPROG: ", 0), 0u) << line;
  EXPECT_EQ(o.err.find("frames shown"), std::string::npos) << "an invisible window: " << o.err;
}

TEST(InteractiveRun, WindowOptionsWithoutADisplayStopBeforeTheRun) {
  testsupport::TempDir dir("interactive_run");
  struct Case {
    std::vector<std::string> options;
    std::string named;
  };
  const Case cases[] = {{{"--scale", "2"}, "--scale"}, {{"--aspect"}, "--aspect"}};
  for (const Case& c : cases) {
    std::string video = dir.File("run.y4m");
    std::vector<std::string> argv{kGraphicsProgram, "--keys", "0.5:q", "--record-video", video};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    Outcome o = RunChild(argv, kNoDisplay, dir);
    EXPECT_EQ(o.status, 2) << c.named << ": " << o.err;
    EXPECT_EQ(o.err.rfind("GFXPROG: " + c.named + " asks for a window, but none can be shown (", 0),
              0u)
        << o.err;
    EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
    EXPECT_FALSE(std::filesystem::exists(video)) << "the run started";
  }
  // With --headless the window options are simply unused.
  Outcome headless = RunChild({kGraphicsProgram, "--headless", "--scale", "2", "--keys", "0.5:q"},
                              kNoDisplay, dir);
  EXPECT_EQ(headless.status, 5) << headless.err;
  EXPECT_EQ(headless.err, "");
}

TEST(InteractiveRun, OnlyARunThatMayShowAWindowOrPlaySoundLoadsSdl) {
  testsupport::TempDir dir("interactive_run");
  // The loader names each library it opens on standard error when LD_DEBUG=files.
  std::vector<std::string> env = kNoDisplay;
  env.push_back("LD_DEBUG=files");
  Outcome headless = RunChild({kGraphicsProgram, "--headless", "--keys", "0.5:q"}, env, dir);
  EXPECT_EQ(headless.status, 5);
  EXPECT_NE(headless.err.find("libc.so"), std::string::npos) << "the loader said nothing";
  EXPECT_EQ(headless.err.find("libSDL2"), std::string::npos) << "a headless run loaded SDL";
  Outcome interactive = RunChild({kGraphicsProgram, "--keys", "0.5:q"}, env, dir);
  EXPECT_EQ(interactive.status, 5);
  EXPECT_NE(interactive.err.find("libSDL2"), std::string::npos) << interactive.err;
}

// Without a sound device, one line of ours and none of the sound library's, but only where sound
// matters: a program that switches a sound card on, or a recording of the sound.
TEST(InteractiveRun, WithoutASoundDeviceOneLineOfOursWhenThereIsSoundToMiss) {
  testsupport::TempDir dir("interactive_run");
  // An ALSA configuration that defines no device at all: the library's own complaint and SDL's
  // failure, on any machine.
  std::string config = dir.Write("asound.conf", "");
  const std::string wav = dir.File("run.wav");
  struct Case {
    std::vector<std::string> argv;
    std::string saidBy;  // the program's name in the line, "" for no line at all
  };
  const Case cases[] = {
      {{kTextProgram, "--keys", "0.5:4"}, ""},
      {{kTextProgram, "--keys", "0.5:4", "--record-audio", wav}, "TESTPROG"},
      {{kSoundProgram, "--keys", "0.5:4"}, "SOUNDPROG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    Outcome o = RunChild(c.argv, {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + config}, dir);
    EXPECT_EQ(o.status, 4) << o.err;
    auto lines = Lines(o.err);
    if (c.saidBy.empty()) {
      EXPECT_EQ(o.err, "");
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << o.err;
    EXPECT_EQ(lines[0].rfind(c.saidBy + ": no sound device (", 0), 0u) << o.err;
    EXPECT_NE(lines[0].find("); running without sound"), std::string::npos) << o.err;
  }
}

TEST(InteractiveRun, FastInATerminalRunsAsFastAsItCan) {
  testsupport::TempDir dir("interactive_run");
  // script(1) gives the program a terminal of its own, as a shell does; the program waits for a
  // key. 400 s of virtual time: in step with the wall clock the run takes that long, more than
  // three times the wait; as fast as it can, a few milliseconds, so that a busy machine has
  // room to spare.
  // script(1) sends the terminal an end of file (Ctrl+D, a key for the program) once its own
  // input ends, so its input is a FIFO this test holds open until the run is over.
  std::string command = "'" + kTextProgram + "' --fast --max-time 400";
  std::string out = dir.File("out.txt");
  std::string input = dir.File("input");
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  int holder = open(input.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ChildProcess script(
      "script", {"-qec", command, "/dev/null"},
      {.inFile = input, .outFile = out, .env = {"SDL_AUDIODRIVER=dummy"}, .leakChecks = false});
  EXPECT_EQ(ExitCode(script, 120s), 124) << ReadText(out);
  close(holder);
  EXPECT_NE(ReadText(out).find("stopped at the time limit of 400 s"), std::string::npos)
      << ReadText(out);
}

TEST(InteractiveRun, WhatIsTypedInATerminalReachesARunKeepingTime) {
  // Typed a second in, while the run waits for the wall clock between frames; script(1) gives
  // the program a terminal and passes on what it reads.
  struct Case {
    const char* what;
    const char* typed;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"a digit", "7", 7, "got '7'"},
      {"Ctrl+C", "\\003", 130, "Press a key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir("interactive_run");
    std::string command = "(sleep 1; printf '" + std::string(c.typed) +
                          "'; sleep 2) | script -qec \"'" + kTextProgram +
                          "' --max-time 30\" /dev/null";
    std::string out = dir.File("out.txt");
    ChildProcess shell("/bin/sh", {"-c", command},
                       {.outFile = out, .env = {"SDL_AUDIODRIVER=dummy"}, .leakChecks = false});
    EXPECT_EQ(ExitCode(shell, 30s), c.status) << ReadText(out);
    EXPECT_NE(ReadText(out).find(c.said), std::string::npos) << ReadText(out);
  }
}

}  // namespace
