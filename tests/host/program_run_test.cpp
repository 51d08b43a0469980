// The test program run end to end through the host, as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunProgram;

// The path comes in as a macro, so the tests start a built executable as a process of its own and
// see only its exit status, standard output and standard error.
const std::string kProgram = TESTPROG_PATH;

// A digit key ends the program with that digit as its exit status, so 7 shows that the scripted
// key arrived. The "--" closes the host's options: without it "-x" could be taken for one, as '-z'
// is in BadHostOptionsGiveOneLineAndStatus2.
TEST(ProgramRun, ScriptedKeyEndsWithItsExitCode) {
  auto r = RunProgram(kProgram, {"--headless", "--keys", "0.5:7", "--", "ONE", "-x"});
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_EQ(r.out, "Hello from the test program.\nParams: ONE -x\nPress a key: got '7'\n");
  EXPECT_EQ(r.err, "") << "input that can end the run: no warning";
}

// F1 has no character of its own. The program reads 0 first and then the scan code, which is 59
// for F1.
TEST(ProgramRun, ExtendedKeyReadsAsZeroThenScanCode) {
  auto r = RunProgram(kProgram, {"--headless", "--keys", "0.1:f1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("extended key 59"), std::string::npos) << r.out;
}

TEST(ProgramRun, ScriptFileDrivesTheRun) {
  testsupport::TempDir dir("program_run");
  // The script's first line is a comment and must be skipped. The second plays key 3 at 1.0 s,
  // which comes back as exit status 3.
  const std::string script = dir.Write("script.txt", "# press 3 after a second\n1.0 key 3\n");
  auto r = RunProgram(kProgram, {"--headless", "--script", script});
  EXPECT_EQ(r.status, 3) << r.err;
}

// Key h makes the program fail by itself. The error number is both printed and used as the exit
// status, and the text after "at " is left open in the check.
TEST(ProgramRun, RunTimeErrorReportsAndExitsWithItsCode) {
  auto r = RunProgram(kProgram, {"--headless", "--keys", "0.1:h"});
  EXPECT_EQ(r.status, 203);
  EXPECT_NE(r.out.find("Runtime error 203 at "), std::string::npos) << r.out;
}

// No key is scripted, so only the limit can end the wait for one. Status 124 marks that end, and
// comparing the whole of standard error also rules out further messages beside the one about the
// limit.
TEST(ProgramRun, TimeLimitEndsAWaitingProgram) {
  auto r = RunProgram(kProgram, {"--headless", "--max-time", "2.5"});
  EXPECT_EQ(r.status, 124);
  EXPECT_EQ(r.err, "TESTPROG: stopped at the time limit of 2.5 s of virtual time\n");
}

// An output that failed is reported as such, also when the time limit ended the run; a
// screenshot whose time never came is one that failed.
TEST(ProgramRun, OutputFailuresWinOverTheTimeLimit) {
  const testsupport::TempDir dir("status");
  // The folder's name ends in .png, so its extension gives no reason to refuse it. The case
  // expects status 3, that of a failed output, not the 2 of a bad option.
  std::filesystem::create_directory(dir.path() / "folder.png");
  const std::string folder = dir.File("folder.png");
  const std::string late = dir.File("late.png");
  const std::string quote = "'";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // The cases fix which status wins. A missed screenshot turns the time limit's 124 into 3, and a
  // program's own 0 into 3, but a program's own 7 stays 7. With a key at 0.5 s, a screenshot set
  // for 2 s never comes due, while one set for 0.25 s is taken and leaves the status at 0.
  const Case cases[] = {
      {{"--max-time", "1"}, 124, "TESTPROG: stopped at the time limit of 1 s of virtual time"},
      {{"--max-time", "1", "--screenshot", "0.5:" + folder}, 3, quote + folder + "': is a folder"},
      {{"--max-time", "1", "--screenshot", "2:" + late},
       3,
       quote + late + "' not taken: the run ended at 1.000 s, before 2 s"},
      {{"--keys", "0.5:0", "--screenshot", "2:" + dir.File("late.png")}, 3, "not taken"},
      {{"--keys", "0.5:7", "--screenshot", "2:" + dir.File("late.png")}, 7, "not taken"},
      {{"--keys", "0.5:0", "--screenshot", "0.25:" + dir.File("early.png")}, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(kProgram, args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Three cases name late.png and each run ends before 2 s, so one check after the loop covers
  // them together. Only the last case asks for early.png.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "late.png"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "early.png"));
}

TEST(ProgramRun, HelpListsTheHostOptions) {
  auto r = RunProgram(kProgram, {"--help"});
  EXPECT_EQ(r.status, 0);
  // The list mixes options, key combinations and a heading. Each needs only to occur somewhere in
  // the help, so its layout and order can change freely.
  for (const char* opt :
       {"--headless", "--keys",     "--script",  "--max-time",   "--dir",        "--clock",
        "--realtime", "--fast",     "--verbose", "Examples:",    "Ctrl+F5",      "Ctrl+F6",
        "Ctrl+F7",    "Ctrl+F8",    "Alt+Pause", "Alt+F12",      "Ctrl+F9",      "Ctrl+F11",
        "Alt+F11",    "--start-at", "--paused",  "--dump-state", "--trace-ports"}) {
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  }
  // The first and the last occurrence are at the same place only when the text occurs no more than
  // once. The next check makes sure that it is there at all.
  EXPECT_EQ(r.out.find("Usage:"), r.out.rfind("Usage:")) << "one usage line";
  EXPECT_NE(r.out.find("Usage: testprog [HOST OPTIONS] [--] [WORDS...]"), std::string::npos)
      << r.out;
}

// Each bad host option: status 2, one line naming the problem, nothing run and nothing written
// (the recordings and screenshots that the same command line asks for are never started).
TEST(ProgramRun, BadHostOptionsGiveOneLineAndStatus2) {
  const testsupport::TempDir dir("badopts");
  // The first line is valid and the second gives 'mouse move' one number instead of two, so the
  // expected ":2:" shows that the message counts lines from 1 and names the right one.
  const std::string script = dir.Write("bad.txt", "0.5 esc\n1 mouse move 1\n");
  const std::string wav = dir.File("out.wav"), y4m = dir.File("out.y4m"),
                    png = dir.File("shot.png");
  struct Case {
    std::vector<std::string> args;
    // Compared as a part of the error line, so a case may leave out the end of a long message.
    std::string message;
  };
  // Ranges are tried just outside their ends: 7999 and 192001 Hz, scales 0 and 17, and 86400.5 s
  // against a limit of one day. Words such as "nan" and "inf" need cases of their own, because the
  // usual number parsers accept them. The rate of twenty nines does not fit in 64 bits, so it must
  // be refused rather than wrap round into the range.
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-z"}, "unknown option '-z' (use -- before the program's own options)"},
      {{"--keys", "1:nokey"}, "--keys: item 1: unknown key 'nokey'"},
      {{"--keys", "1:a,"}, "--keys: item 1: trailing comma"},
      {{"--keys", "99999:a"}, "--keys: item 1: '99999' is not a time in seconds"},
      {{"--script", "/nonexistent/script.txt"}, "--script: cannot open '/nonexistent/script.txt'"},
      {{"--script", script}, script + ":2: 'mouse move' takes two whole numbers"},
      {{"--max-time", "-1"}, "--max-time"},
      {{"--max-time", "soon"}, "--max-time"},
      {{"--max-time", "1e10"}, "--max-time: '1e10' is not a time in seconds (0 to 86400"},
      {{"--max-time", "1e300"}, "--max-time: '1e300' is not a time in seconds"},
      {{"--max-time", "nan"}, "--max-time: 'nan' is not a time in seconds"},
      {{"--max-time", "inf"}, "--max-time: 'inf' is not a time in seconds"},
      {{"--max-time", "86400.5"}, "--max-time: '86400.5' is not a time in seconds"},
      {{"--max-time", "0"}, "--max-time: the limit must be more than 0 s"},
      {{"--start-at", "soon"}, "--start-at: 'soon' is not a time in seconds (0 to 86400"},
      {{"--start-at", "2"}, "--start-at: a headless run has no window to show"},
      {{"--paused"}, "--paused: a headless run has no window to show"},
      {{"--keys", "nan:a"}, "--keys: item 1: 'nan' is not a time in seconds (0 to 86400"},
      {{"--screenshot", "1e7:a.png"}, "--screenshot: '1e7:a.png': '1e7' is not a time in seconds"},
      {{"--screenshot", "100000:a.png"}, "'100000' is not a time in seconds (0 to 86400"},
      {{"--max-time"}, "--max-time: needs a value"},
      {{"--keys", "1:a", "--keys", "2:b"}, "--keys: given 2 times; give it once"},
      {{"--max-time", "5", "--max-time", "6", "--max-time", "7"},
       "--max-time: given 3 times; give it once"},
      {{"--audio-rate", "44100.5"},
       "--audio-rate: '44100.5' is not a whole number of Hz from 8000 to 192000"},
      {{"--audio-rate", "7999"}, "--audio-rate: '7999' is not a whole number of Hz from 8000"},
      {{"--audio-rate", "192001"}, "--audio-rate: '192001' is not a whole number of Hz"},
      {{"--audio-rate", "99999999999999999999"}, "--audio-rate: '99999999999999999999' is not"},
      {{"--clock", "25:00:00"}, "--clock: '25:00:00' is not a time HH:MM:SS"},
      {{"--clock", "12:00"}, "--clock: '12:00' is not a time HH:MM:SS"},
      {{"--dir", "/nonexistent/dir"}, "--dir: no folder '/nonexistent/dir'"},
      {{"--scale", "0"}, "--scale: '0' is not a whole number from 1 to 16"},
      {{"--scale", "17"}, "--scale: '17' is not a whole number from 1 to 16"},
      {{"--scale", "2x"}, "--scale: '2x' is not a whole number from 1 to 16"},
      {{"--fast", "--realtime"}, "--fast and --realtime exclude each other"},
      {{"--screenshot", "soon"}, "--screenshot: 'soon' is not TIME:FILE.png"},
      {{"--screenshot", "1:/nonexistent/dir/a.png"}, "--screenshot: cannot write"},
      {{"--sound", "sb=220:4"}, "--sound: sb interrupt line '4' must be 2, 3, 5 or 7"},
      {{"--record-audio", ""}, "--record-audio: the file name is empty"},
      {{"--screenshot", "1:x.jpg"},
       "--screenshot: 'x.jpg' does not end in .png, the format written"},
      {{"--screenshot", "1:shot"}, "--screenshot: 'shot' does not end in .png"},
      {{"--record-audio", "x.mp3"},
       "--record-audio: 'x.mp3' does not end in .wav or .flac, the formats written"},
      {{"--record-video", "x.mp4"},
       "--record-video: 'x.mp4' does not end in .y4m, the format written"},
  };
  for (const Case& c : cases) {
    // The valid outputs stand before the bad option. A host that opened files while still reading
    // its options would leave them behind, and the checks below would find them.
    std::vector<std::string> args = {"--headless", "--record-audio", wav,          "--record-video",
                                     y4m,          "--screenshot",   "exit:" + png};
    // A repeated option can be an error in itself, as it is for --keys, and that message could
    // take the place of the one under test. These cases therefore keep only --headless.
    // --screenshot may be given more than once, so its cases keep the valid one.
    if (c.args.front() == "--record-audio" || c.args.front() == "--record-video")
      args.resize(1);  // only the bad one
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(kProgram, args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // test of the prefix.
    EXPECT_EQ(r.err.rfind("TESTPROG: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    for (const std::string& file : {wav, y4m, png})
      EXPECT_FALSE(std::filesystem::exists(file)) << c.args[0] << " wrote " << file;
  }
  // Counting the entries also catches a temporary file left under another name, which the three
  // checks by name would miss. A default-made directory_iterator is the end of the range.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "only the script is in the folder";
}

// The first word that is not a host option ends them. A program that takes no arguments
// refuses such a word (else the host options after it would be lost without a word); for one
// that takes arguments, a host option among them gets a note, and the program gets the words.
TEST(ProgramRun, WordsAfterTheHostOptions) {
  // This program takes no arguments, and key q ends it with status 5.
  const std::string noArguments = GFXPROG_PATH;
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    // The whole of standard error, compared for equality and not searched as in the tests above,
    // so an extra warning fails the case.
    std::string err;
  };
  const std::string refused =
      "GFXPROG: unexpected 'extra': gfxprog takes no arguments of its own (see --help)\n";
  const std::string noteKeys =
      "TESTPROG: note: '--keys' after the program's arguments is passed to the program; host "
      "options go before them\n";
  // Times and keys are chosen to show who got an option. In the fourth case the host's key is 7 at
  // 0.5 s, while the program's words hold "--keys 0.1:1"; had the host taken those too, key 1
  // would have come first and the status would be 1. The fifth case uses the "--keys=" form, and
  // the note still names just '--keys'. The third is the plain run that the two refused ones are
  // measured against.
  const Case cases[] = {
      {noArguments, {"--max-time", "5", "extra", "--keys", "0.5:q"}, 2, refused},
      {noArguments, {"--max-time", "5", "--keys", "0.5:q", "--", "extra"}, 2, refused},
      {noArguments, {"--max-time", "5", "--keys", "0.5:q"}, 5, ""},
      {kProgram, {"--max-time", "5", "--keys", "0.5:7", "ONE", "--keys", "0.1:1"}, 7, noteKeys},
      {kProgram, {"--max-time", "5", "--keys", "0.5:7", "--", "ONE", "--keys=0.1:1"}, 7, noteKeys},
      {kProgram, {"--max-time", "5", "--keys", "0.5:7", "ONE", "--other", "-x", "--"}, 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunProgram(c.program, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    // Status 2 means refused before the start, so the program cannot have printed anything.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
    }
  }
}

// The extension check is for files: a device (and a FIFO, see RecordingPlaces) or standard
// output takes the data under any name.
TEST(ProgramRun, DevicesAndStandardOutputTakeAnyName) {
  // The first three outputs go to a device whose name has no extension, and the fourth to standard
  // output. A refused name would give status 2, so the key's 7 shows that the names were accepted.
  auto r = RunProgram(
      kProgram, {"--headless", "--keys", "0.5:7", "--record-audio", "/dev/null", "--record-video",
                 "/dev/null", "--screenshot", "exit:/dev/null", "--screenshot", "0.1:-"});
  EXPECT_EQ(r.status, 7) << r.err;
  // The PNG signature must be the first bytes: the program's own text may not come before the
  // image on the same stream. The hex escape ends at P, which is not a hex digit.
  EXPECT_EQ(r.out.rfind("\x89PNG", 0), 0u);
}

TEST(ProgramRun, IdenticalRunsGiveIdenticalOutput) {
  std::vector<std::string> args{"--headless", "--keys", "3.7:5", "--verbose"};
  auto a = RunProgram(kProgram, args);
  auto b = RunProgram(kProgram, args);
  EXPECT_EQ(a.status, 5);
  EXPECT_EQ(a.out, b.out);
  // The virtual time at the end is part of the verbose line; the wall time is not compared.
  EXPECT_EQ(a.err.substr(0, a.err.find(" in ")), b.err.substr(0, b.err.find(" in ")));
}

// A script is read whole before the run, or refused: a folder, an endless device, a file larger
// than the bound (sparse, so the test writes nothing), or a pipe that goes on past it. Each
// gives one line and status 2, and nothing runs.
TEST(ProgramRun, ScriptsThatCannotBeReadWholeAreRefused) {
  const testsupport::TempDir dir("scripts");
  std::filesystem::create_directory(dir.path() / "folder");
  const std::string big = dir.Write("big.txt", "0.5 esc\n");
  // 16u << 20 is 16777216 bytes, exactly 16 MiB, so one byte more is the smallest size over the
  // bound. The valid first line stays in front of the added zero bytes.
  std::filesystem::resize_file(big, (16u << 20) + 1);
  const std::string zero = dir.File("zero");
  // Character device 1,5 is /dev/zero on Linux. Making a node needs a privilege that the test may
  // not have, so a failure here only leaves out the device case below.
  const bool device = ::mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
  // A FIFO fed without end, as `--script <(yes 0.5 esc)` is.
  const std::string fifo = dir.File("endless");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string script;
    std::string message;
  };
  std::vector<Case> cases = {
      {dir.File("folder"), "--script: '" + dir.File("folder") + "' is a folder, not a script file"},
      {big, "--script: '" + big + "' is larger than 16 MiB, more than a script can be"},
      {fifo, "--script: '" + fifo + "' is larger than 16 MiB"},
  };
  if (device) cases.push_back({zero, "--script: '" + zero + "' is a device, not a script file"});
  for (const Case& c : cases) {
    // Started only for the FIFO case. It must be joined before the end of each pass, because
    // destroying a thread that is still joinable terminates the process.
    std::thread feeder;
    if (c.script == fifo) {
      // Opening a FIFO for writing blocks until someone opens it for reading, so this has to run
      // beside RunProgram and not before it. The captured path outlives the thread, which is
      // joined within the same pass.
      feeder = std::thread([&] {
        // The refusal closes the FIFO: the write then fails, and the test goes on.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // Blocked in this thread only, and before the first write. Otherwise writing to the closed
        // FIFO would raise SIGPIPE and kill the whole test process; blocked, the write returns -1
        // and ends the loop.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        int fd = ::open(fifo.c_str(), O_WRONLY);
        // Each write is 64 KiB of blank lines, so 256 of them make 16 MiB and the next goes past
        // the bound.
        const std::string lines(65536, '\n');
        while (fd >= 0 && ::write(fd, lines.data(), lines.size()) > 0) {
        }
        if (fd >= 0) ::close(fd);
      });
    }
    // The time limit ends a run that should not have started.
    auto r = RunProgram(kProgram, {"--headless", "--max-time", "1", "--script", c.script});
    // By now the child has ended and its end of the FIFO is closed, so the pending write fails and
    // the thread finishes.
    if (feeder.joinable()) feeder.join();
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Hello"), std::string::npos) << "nothing ran: " << r.out;
  }
}

}  // namespace
