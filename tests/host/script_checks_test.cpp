// Script lines that check the machine: how they read, and runs of gfxprog (four colour bars in
// mode 13h; 'c' turns DAC entry 1, the first bar, magenta; 'q' ends it with status 5) that pass
// and fail them.
#include "host/input/script_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host/input/input_script.h"
#include "support/prerequisites.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using host::ScriptCheck;

std::vector<ScriptCheck> Checks(const std::string& text) {
  std::istringstream in(text);
  std::vector<ScriptCheck> checks;
  host::ParseScript(in, "t.txt", checks);
  return checks;
}

std::string ParseError(const std::string& text) {
  try {
    Checks(text);
  } catch (const host::ScriptError& e) {
    return e.what();
  }
  return "(accepted)";
}

const std::string kHash = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

TEST(ScriptChecks, LinesReadAsChecks) {
  auto checks = Checks(
      "# a comment\n"
      "0.5 check frame " +
      kHash +
      "\n"
      "1 check pixel 319 199 255 0 0x80\n"
      "1 check pixel 3 4 index 0x0e\n"
      "1.25 check dac 255 63 0 1\n"
      "2 check memory 0040:0049 0x13\n"
      "2 check memory 0xB8000 65\n"
      "3 wait-for frame " +
      kHash + " max 4.5\n");
  ASSERT_EQ(checks.size(), 7u);
  EXPECT_EQ(checks[2].kind, ScriptCheck::Kind::PixelIndex);
  EXPECT_EQ(checks[2].x, 3);
  EXPECT_EQ(checks[2].y, 4);
  EXPECT_EQ(checks[2].index, 14);
  checks.erase(checks.begin() + 2);
  EXPECT_EQ(checks[0].kind, ScriptCheck::Kind::Frame);
  EXPECT_EQ(checks[0].time, 500'000'000);
  EXPECT_EQ(host::HexDigest(checks[0].sha256),
            "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  EXPECT_FALSE(checks[0].until);
  EXPECT_EQ(checks[0].where, "t.txt:2");
  EXPECT_EQ(checks[1].kind, ScriptCheck::Kind::Pixel);
  EXPECT_EQ(checks[1].x, 319);
  EXPECT_EQ(checks[1].y, 199);
  EXPECT_EQ(checks[1].rgb, (std::array<int, 3>{255, 0, 128}));
  EXPECT_EQ(checks[2].kind, ScriptCheck::Kind::Dac);
  EXPECT_EQ(checks[2].index, 255);
  EXPECT_EQ(checks[2].rgb, (std::array<int, 3>{63, 0, 1}));
  EXPECT_EQ(checks[3].kind, ScriptCheck::Kind::Memory);
  EXPECT_EQ(checks[3].address, 0x449u);
  EXPECT_EQ(checks[3].byte, 0x13);
  EXPECT_EQ(checks[4].address, 0xB8000u);
  EXPECT_EQ(checks[4].byte, 65);
  EXPECT_EQ(checks[5].kind, ScriptCheck::Kind::Frame);
  EXPECT_EQ(checks[5].time, 3'000'000'000);
  ASSERT_TRUE(checks[5].until);
  EXPECT_EQ(*checks[5].until, 4'500'000'000);
  EXPECT_EQ(checks[5].text, "wait-for frame " + kHash + " max 4.5");
}

TEST(ScriptChecks, MalformedLinesAreRefusedNamingTheLine) {
  struct Case {
    std::string line;
    std::string error;
  };
  const Case cases[] = {
      {"1 check", "t.txt:1: 'check' takes frame, pixel, dac or memory"},
      {"1 check colour 1", "t.txt:1: 'check' takes frame, pixel, dac or memory"},
      {"1 check frame abc", "t.txt:1: 'abc' is not a SHA-256 (64 hex digits)"},
      {"1 check frame " + kHash.substr(1) + "g",
       "t.txt:1: '" + kHash.substr(1) + "g' is not a SHA-256 (64 hex digits)"},
      {"1 check frame", "t.txt:1: 'check frame' takes SHA256"},
      {"1 check pixel 1 2 3 4", "t.txt:1: 'check pixel' takes X Y R G B, or X Y index N"},
      {"1 check pixel 1 2 colour 4", "t.txt:1: 'check pixel' takes X Y R G B, or X Y index N"},
      {"1 check pixel 1 2 index 256", "t.txt:1: colour index '256' is not a number from 0 to 255"},
      {"1 check pixel 640 0 0 0 0", "t.txt:1: x '640' is not a number from 0 to 639"},
      {"1 check pixel 0 0 256 0 0", "t.txt:1: red '256' is not a number from 0 to 255"},
      {"1 check dac 256 0 0 0", "t.txt:1: DAC index '256' is not a number from 0 to 255"},
      {"1 check dac 1 0 64 0", "t.txt:1: green '64' is not a number from 0 to 63"},
      {"1 check dac 1 0 0 -1", "t.txt:1: blue '-1' is not a number from 0 to 63"},
      {"1 check memory 0x100000 0",
       "t.txt:1: '0x100000' is not an address (SEG:OFF in hex, or 0 to 0xFFFFF)"},
      {"1 check memory 10000:0 0",
       "t.txt:1: '10000:0' is not an address (SEG:OFF in hex, or 0 to 0xFFFFF)"},
      {"1 check memory :5 0", "t.txt:1: ':5' is not an address (SEG:OFF in hex, or 0 to 0xFFFFF)"},
      {"1 check memory A000:0 0", "t.txt:1: 'A000:0' is in the VGA's window (A000h)"},
      {"1 check memory 0xAFFFF 0", "t.txt:1: '0xAFFFF' is in the VGA's window (A000h)"},
      {"1 check memory 0 0x100", "t.txt:1: byte '0x100' is not a number from 0 to 255"},
      {"1 wait-for frame " + kHash, "t.txt:1: 'wait-for' takes frame SHA256 max TIME"},
      {"1 wait-for dac 1 max 2", "t.txt:1: 'wait-for' takes frame SHA256 max TIME"},
      {"2 wait-for frame " + kHash + " max 1", "t.txt:1: 'wait-for' ends at 1 s, before it starts"},
      {"1 wait-for frame " + kHash + " max soon", "t.txt:1: 'soon' is not a time in seconds"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseError(c.line + "\n").substr(0, c.error.size()), c.error) << c.line;
  }
  // Where no checks are taken (the script is not a --script file's) a check line is refused.
  std::istringstream in("1 check dac 1 0 0 0\n");
  EXPECT_THROW(host::ParseScript(in, "t.txt"), host::ScriptError);
}

class ScriptCheckRun : public ::testing::Test {
 protected:
  testsupport::RunResult run(const std::string& script, std::vector<std::string> more = {}) {
    dir_.Write("s.txt", script);
    // Named from the run's own folder, as the failures name it.
    std::vector<std::string> args = {"--headless", "--script", "s.txt"};
    args.insert(args.end(), more.begin(), more.end());
    return testsupport::RunProgram(GFXPROG_PATH, args, dir_.path().string());
  }
  // What `convert FILE.png rgb:- | sha256sum` says of a screenshot, as the README tells users.
  std::string convertDigest(const std::string& png) {
    std::string command = "convert '" + png + "' rgb:- | sha256sum";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "";
    char buffer[65] = {};
    std::size_t got = std::fread(buffer, 1, 64, pipe);
    ::pclose(pipe);
    return got == 64 ? std::string(buffer, 64) : std::string();
  }
  testsupport::TempDir dir_{"script_checks_test"};
};

// The blue bar's colour, DAC entry 1 at power-on (0, 0, 42), as the screen shows it widened to 8
// bits; magenta after 'c'.
TEST_F(ScriptCheckRun, PassingAndFailingChecks) {
  struct Case {
    std::string lines;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"0.5 check dac 1 0 0 42\n0.5 check memory 0040:0049 0x13\n0.5 check pixel 10 10 0 0 170\n"
       "1.2 check dac 1 63 0 63\n1.2 check pixel 10 10 255 0 255\n1.2 check pixel 319 199 255 "
       "255 85\n",
       5, ""},
      // Indices: the first bar stays colour 1 when that colour changes.
      {"0.5 check pixel 10 10 index 1\n0.5 check pixel 100 5 index 2\n0.5 check pixel 319 199 "
       "index 14\n1.2 check pixel 10 10 index 1\n",
       5, ""},
      {"0.5 check pixel 170 0 index 2\n", 1,
       "GFXPROG: s.txt:3: check pixel 170 0 index 2: expected 2, found 4\n"},
      {"0.5 check dac 1 0 0 41\n", 1,
       "GFXPROG: s.txt:3: check dac 1 0 0 41: expected 0 0 41, "
       "found 0 0 42\n"},
      {"0.5 check memory 0040:0049 3\n", 1,
       "GFXPROG: s.txt:3: check memory 0040:0049 3: expected 3 (0x03), found 19 (0x13)\n"},
      {"1.2 check pixel 10 10 0 0 170\n", 1,
       "GFXPROG: s.txt:3: check pixel 10 10 0 0 170: expected 0 0 170, found 255 0 255\n"},
      {"0.5 check pixel 320 0 0 0 0\n", 1,
       "GFXPROG: s.txt:3: check pixel 320 0 0 0 0: expected 0 0 0, found a frame of 320x200\n"},
      // The first failure ends the run: the second check is not reached, the program not ended.
      {"0.5 check dac 2 0 0 0\n0.6 check dac 3 0 0 0\n", 1,
       "GFXPROG: s.txt:3: check dac 2 0 0 0: expected 0 0 0, found 0 42 0\n"},
      // The run ends before the check's time.
      {"3 check dac 1 63 0 63\n", 1,
       "GFXPROG: s.txt:3: check dac 1 63 0 63: not checked: the run ended at 2.020 s, before "
       "3 s\n"},
  };
  for (const Case& c : cases) {
    auto r = run("1 c\n2 q\n" + c.lines);
    EXPECT_EQ(r.status, c.status) << c.lines;
    EXPECT_EQ(r.err, c.err) << c.lines;
  }
}

// The frame's digest is the one a user gets from the screenshot with the documented command, and
// `wait-for` passes when that picture comes in time and fails when it does not.
TEST_F(ScriptCheckRun, FrameDigestsAndWaits) {
  auto shot =
      run("1 c\n2 q\n", {"--screenshot", "1.5:after.png", "--screenshot", "0.5:before.png"});
  ASSERT_EQ(shot.status, 5) << shot.err;
  std::string after = convertDigest(dir_.File("after.png"));
  std::string before = convertDigest(dir_.File("before.png"));
  if (after.empty()) return testsupport::MissingPrerequisite("ImageMagick's convert is missing");
  ASSERT_NE(after, before);
  struct Case {
    std::string lines;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"0.5 check frame " + before + "\n1.5 check frame " + after + "\n", 5, ""},
      {"1.5 check frame " + before + "\n", 1,
       "GFXPROG: s.txt:3: check frame " + before + ": expected frame " + before + ", found frame " +
           after + "\n"},
      // 'c' comes at 1 s: the picture after it shows within the wait, not before its end.
      {"0.2 wait-for frame " + after + " max 1.5\n", 5, ""},
      {"0.2 wait-for frame " + after + " max 0.9\n", 1,
       "GFXPROG: s.txt:3: wait-for frame " + after + " max 0.9: expected frame " + after +
           ", found frame " + before + " by then\n"},
      // A wait already met when it starts.
      {"1.2 wait-for frame " + after + " max 1.2\n", 5, ""},
      // The program ends (at 2.02 s) inside the wait, the picture never seen: the last frame is
      // the text screen it returned to.
      {"0.2 wait-for frame " + before + " max 0.3\n0.4 wait-for frame " + after.substr(0, 63) +
           (after[63] == '0' ? "1" : "0") + " max 9\n",
       1, ""},
  };
  for (const Case& c : cases) {
    auto r = run("1 c\n2 q\n" + c.lines);
    EXPECT_EQ(r.status, c.status) << c.lines;
    if (c.status == 1 && c.err.empty()) {
      EXPECT_NE(r.err.find("s.txt:4: wait-for frame"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("when the run ended at 2.020 s"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << c.lines;
    }
  }
}

// Checks that pass change nothing: the video is the same byte for byte as without them.
TEST_F(ScriptCheckRun, PassingChecksLeaveTheRunAsItWas) {
  auto plain = run("1 c\n2 q\n", {"--record-video", "plain.y4m"});
  auto checked = run("0.3 check pixel 100 100 0 170 0\n1 c\n1.01 check dac 1 63 0 63\n2 q\n",
                     {"--record-video", "checked.y4m"});
  ASSERT_EQ(plain.status, 5) << plain.err;
  ASSERT_EQ(checked.status, 5) << checked.err;
  std::string a = testsupport::ReadText(dir_.File("plain.y4m"));
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a == testsupport::ReadText(dir_.File("checked.y4m")));
  // Without a recording that wants every frame, the checks' own wish for pictures and their
  // events leave the program's timeline alone: it ends at the same virtual nanosecond.
  auto endTime = [](const std::string& err) {
    auto at = err.find(" s virtual");
    auto from = err.rfind("GFXPROG: ", at);
    return at == std::string::npos || from == std::string::npos ? std::string()
                                                                : err.substr(from, at - from);
  };
  auto plainEnd = run("1 c\n2 q\n", {"--verbose"});
  auto checkedEnd =
      run("0.3 check pixel 100 100 0 170 0\n1 c\n1.01 check dac 1 63 0 63\n1.9 check memory 0 0\n"
          "2 q\n",
          {"--verbose"});
  ASSERT_FALSE(endTime(plainEnd.err).empty()) << plainEnd.err;
  EXPECT_EQ(endTime(plainEnd.err), endTime(checkedEnd.err)) << checkedEnd.err;
}

}  // namespace
