// The dcl command-line tool, run as a program in a scratch folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "dcl/explode.h"
#include "dcl/implode.h"
#include "dcl/tool/commands.h"
#include "stream_builder.h"
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class Tool : public testing::Test {
 protected:
  // Runs the tool with `args` in the scratch folder, standard input from the file `stdinFile`
  // there (none: /dev/null); returns its exit status.
  int Run(const std::vector<std::string>& args, const std::string& stdinFile = "") {
    testsupport::ChildSetup setup;
    setup.workDir = dir_.path().string();
    if (!stdinFile.empty()) setup.inFile = dir_.File(stdinFile);
    const testsupport::RunResult r = testsupport::RunProgram(DCL_TOOL_PATH, args, setup);
    stdout_ = r.out;
    stderr_ = r.err;
    return r.status;
  }

  void Write(const std::string& name, const std::vector<std::uint8_t>& data) {
    dir_.Write(name, data);
  }
  std::vector<std::uint8_t> Read(const std::string& name) {
    return testsupport::ReadBytes(dir_.File(name));
  }
  bool Exists(const std::string& name) { return fs::exists(dir_.path() / name); }
  // Names in the folder (to find leftover temporary files).
  std::vector<std::string> Listing() { return testsupport::FolderEntries(dir_.path()); }

  testsupport::TempDir dir_{"dcl_tool_test"};
  std::string stdout_, stderr_;
};

TEST_F(Tool, CompressAndDecompressReplaceTheFile) {
  const auto data = dcl_corpus::Text(50000, 1);
  Write("notes.txt", data);
  ASSERT_EQ(Run({"notes.txt"}), 0) << stderr_;
  EXPECT_FALSE(Exists("notes.txt"));
  const auto packed = Read("notes.txt.pk");
  ASSERT_GT(packed.size(), 2u);
  EXPECT_LT(packed.size(), data.size() / 2);
  EXPECT_TRUE(dcl::ExplodeBuffer(packed) == data);
  ASSERT_EQ(Run({"-d", "notes.txt.pk"}), 0) << stderr_;
  EXPECT_FALSE(Exists("notes.txt.pk"));
  EXPECT_TRUE(Read("notes.txt") == data);
  EXPECT_EQ(Listing(), std::vector<std::string>{"notes.txt"});
}

TEST_F(Tool, KeepStdoutAndStdin) {
  const auto data = dcl_corpus::Structured(30000, 2);
  Write("a.bin", data);
  ASSERT_EQ(Run({"-k", "a.bin"}), 0) << stderr_;
  EXPECT_TRUE(Exists("a.bin"));
  EXPECT_TRUE(Exists("a.bin.pk"));
  ASSERT_EQ(Run({"-dc", "a.bin.pk"}), 0) << stderr_;
  EXPECT_TRUE(std::vector<std::uint8_t>(stdout_.begin(), stdout_.end()) == data);
  EXPECT_TRUE(Exists("a.bin.pk"));
  ASSERT_EQ(Run({"-c"}, "a.bin"), 0) << stderr_;
  EXPECT_TRUE(dcl::ExplodeBuffer(std::vector<std::uint8_t>(stdout_.begin(), stdout_.end())) ==
              data);
  ASSERT_EQ(Run({"-d"}, "a.bin.pk"), 0) << stderr_;
  EXPECT_TRUE(std::vector<std::uint8_t>(stdout_.begin(), stdout_.end()) == data);
}

TEST_F(Tool, ModeAndDictOptions) {
  Write("x", dcl_corpus::Text(5000, 3));
  ASSERT_EQ(Run({"-k", "--mode", "binary", "--dict", "2048", "x"}), 0) << stderr_;
  auto packed = Read("x.pk");
  EXPECT_EQ(packed[0], 0);
  EXPECT_EQ(packed[1], 5);
  ASSERT_EQ(Run({"-kf", "--mode", "ascii", "--dict", "1024", "x"}), 0) << stderr_;
  packed = Read("x.pk");
  EXPECT_EQ(packed[0], 1);
  EXPECT_EQ(packed[1], 4);
  EXPECT_NE(Run({"--dict", "3000", "x"}), 0);
  EXPECT_NE(Run({"--mode", "text", "x"}), 0);
}

TEST_F(Tool, RefusesToOverwriteWithoutForce) {
  Write("y", {1, 2, 3});
  Write("y.pk", {9});
  EXPECT_EQ(Run({"y"}), 1);
  EXPECT_NE(stderr_.find("y.pk already exists"), std::string::npos) << stderr_;
  EXPECT_TRUE(Exists("y"));
  EXPECT_EQ(Read("y.pk"), std::vector<std::uint8_t>{9});
  EXPECT_EQ(Run({"-f", "y"}), 0) << stderr_;
  EXPECT_TRUE(dcl::ExplodeBuffer(Read("y.pk")) == (std::vector<std::uint8_t>{1, 2, 3}));
}

// Every kind of bad stream: exit status 1, the file and the problem named, no output file and
// no temporary file left, also with -t (test only) and -c (to standard output).
TEST_F(Tool, BadStreamsAreNamedAndLeaveNoOutput) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes small = dcl_test::StreamBuilder(1, 5).literals("ABCDEF").copy(7, 3).finish();
  struct Case {
    std::string what;
    Bytes stream;
    std::string message;
  };
  std::vector<Case> cases = {
      {"literal coding 7", {7, 4, 0, 0, 0}, "bad header (not a DCL stream)"},
      {"dictionary bits 3", {0, 3, 0xFF, 0xFF}, "bad header (not a DCL stream)"},
      {"dictionary bits 7", {1, 7, 0xFF, 0xFF}, "bad header (not a DCL stream)"},
      {"a copy before any output",
       {0, 4, 0xFF, 0xFF, 0xFF},
       "corrupt stream (copy before start of output)"},
      {"a copy reaching before the start",
       dcl_test::StreamBuilder(0, 6).literals("AB").copy(4, 3).finish(),
       "corrupt stream (copy before start of output)"},
      {"no end marker", dcl_test::StreamBuilder(0, 4).literals("HELLO").finishWithoutEndMarker(),
       "truncated stream"},
  };
  for (std::size_t cut = 0; cut < small.size(); ++cut)
    cases.push_back({"cut after " + std::to_string(cut) + " bytes",
                     Bytes(small.begin(), small.begin() + static_cast<long>(cut)),
                     "truncated stream"});
  ASSERT_EQ(dcl::ExplodeBuffer(small),
            (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'D', 'E', 'F', 'D', 'E', 'F', 'D'}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("s.pk", c.stream);
    EXPECT_EQ(Run({"-d", "s.pk"}), 1);
    EXPECT_EQ(stderr_, "dcl: s.pk: " + c.message + "\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"s.pk"});  // no s, no temporary file
    EXPECT_EQ(Run({"-t", "s.pk"}), 1);
    EXPECT_EQ(Run({"-dc", "s.pk"}), 1);
  }
}

// `dcl -c a b > ab.pk` writes two streams one after the other; decompression gives back both
// (also a stream of nothing among them), to standard output, to a file and under -t.
TEST_F(Tool, ConcatenatedStreamsDecodeOneAfterAnother) {
  const auto a = dcl_corpus::Text(7000, 1);
  const auto b = dcl_corpus::Structured(9000, 2);
  Write("a", a);
  Write("empty", {});
  Write("b", b);
  ASSERT_EQ(Run({"-c", "a", "empty", "b"}), 0) << stderr_;
  Write("ab.pk", std::vector<std::uint8_t>(stdout_.begin(), stdout_.end()));
  auto both = a;
  both.insert(both.end(), b.begin(), b.end());
  ASSERT_EQ(Run({"-dc", "ab.pk"}), 0) << stderr_;
  EXPECT_TRUE(std::vector<std::uint8_t>(stdout_.begin(), stdout_.end()) == both);
  EXPECT_EQ(stderr_, "");
  EXPECT_EQ(Run({"-t", "ab.pk"}), 0) << stderr_;
  ASSERT_EQ(Run({"-d", "ab.pk"}), 0) << stderr_;
  EXPECT_TRUE(Read("ab") == both);
  EXPECT_FALSE(Exists("ab.pk"));
}

// Bytes after the last stream that do not begin another: the streams' output is written, one
// line says what was ignored, the input is kept and the exit status is 2 (1 when another file
// failed). Bytes that begin like a stream but do not decode are an error.
TEST_F(Tool, TrailingGarbageIsAWarningAndABrokenSecondStreamAnError) {
  using Bytes = std::vector<std::uint8_t>;
  const auto data = dcl_corpus::Text(3000, 4);
  const Bytes stream = dcl::Implode(data);
  const Bytes second = dcl::Implode(dcl_corpus::Text(500, 5));
  struct Case {
    std::string what;
    Bytes tail;
  };
  for (const Case& c :
       {Case{"one byte", {'x'}}, Case{"a zero byte", {0}},
        Case{"zero bytes", {0, 0, 0, 0, 0, 0, 0, 0}}, Case{"a header's first byte", {1}},
        Case{"dictionary bits 7", {1, 7, 1}}, Case{"text", {'j', 'u', 'n', 'k', '\n'}}}) {
    SCOPED_TRACE(c.what);
    Bytes file = stream;
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    Write("g.pk", file);
    EXPECT_EQ(Run({"-dc", "g.pk"}), 2);
    EXPECT_TRUE(std::vector<std::uint8_t>(stdout_.begin(), stdout_.end()) == data);
    EXPECT_EQ(stderr_, "dcl: g.pk: decompression OK, trailing garbage ignored\n");
    EXPECT_EQ(Run({"-t", "g.pk"}), 2);
    EXPECT_EQ(Run({"-d", "g.pk"}), 2);
    EXPECT_TRUE(Read("g") == data);
    EXPECT_TRUE(Read("g.pk") == file) << "the input is kept";
    fs::remove(dir_.path() / "g");
    EXPECT_EQ(Run({"-t", "g.pk", "nothing-here"}), 1);
  }

  Bytes broken = stream;
  broken.insert(broken.end(), second.begin(), second.begin() + 6);
  Write("b.pk", broken);
  EXPECT_EQ(Run({"-d", "b.pk"}), 1);
  EXPECT_EQ(stderr_, "dcl: b.pk: truncated stream\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"b.pk", "g.pk"}));
}

TEST_F(Tool, SuffixRulesAndMissingFiles) {
  Write("z.pk", {0, 4, 1, 0xFF});
  EXPECT_EQ(Run({"z.pk"}), 1);
  EXPECT_NE(stderr_.find("already has .pk suffix"), std::string::npos) << stderr_;
  Write("plain", {1});
  EXPECT_EQ(Run({"-d", "plain"}), 1);
  EXPECT_NE(stderr_.find("unknown suffix"), std::string::npos) << stderr_;
  EXPECT_EQ(Run({"nothing-here"}), 1);
  EXPECT_NE(stderr_.find("dcl: nothing-here: No such file"), std::string::npos) << stderr_;
  // One bad file does not stop the others; the exit status still reports it.
  Write("ok", {5, 5, 5});
  EXPECT_EQ(Run({"nothing-here", "ok"}), 1);
  EXPECT_TRUE(Exists("ok.pk"));
  EXPECT_EQ(Run({"-t", "ok.pk", "z.pk"}), 0) << stderr_;
}

TEST_F(Tool, KeepsPermissionsAndTimes) {
  Write("p", dcl_corpus::Text(1000, 5));
  fs::permissions(dir_.path() / "p",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(dir_.path() / "p", when);
  ASSERT_EQ(Run({"p"}), 0) << stderr_;
  EXPECT_EQ(fs::status(dir_.path() / "p.pk").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::last_write_time(dir_.path() / "p.pk"), when);
}

// Standard input a terminal: decompressing refuses at once, as gzip does, instead of waiting for
// compressed bytes that nobody types.
TEST_F(Tool, DecompressingFromATerminalIsRefused) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-d"}, {"-d", "-"}, {"-dc"}, {"-t"}}) {
    int terminal = -1, device = -1;
    ASSERT_EQ(::openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
    const std::string err = dir_.File("err.txt"), out = dir_.File("out.txt");
    testsupport::ChildProcess tool(DCL_TOOL_PATH, args,
                                   {.inFile = ::ptsname(terminal), .outFile = out, .errFile = err});
    // Without the refusal the tool reads the terminal; end of input (Ctrl+D) ends that read.
    ASSERT_EQ(::write(terminal, "\x04", 1), 1);
    const testsupport::ChildProcess::End end = tool.wait();
    ::close(device);
    ::close(terminal);
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 1) << args[0];
    EXPECT_EQ(testsupport::ReadText(err),
              "dcl: compressed data not read from a terminal (use -f to force)\n")
        << args[0];
    EXPECT_EQ(testsupport::ReadText(out), "") << args[0];
  }
}

// Past the part compressed whole, the input is compressed as it comes, with the setting that
// suits its beginning: the stream still decodes to the input, from a file or standard input.
TEST_F(Tool, LongInputsAreCompressedAsTheyCome) {
  auto data = dcl_corpus::Text(dcl::tool::kWholeInputBytes, 6);
  const auto tail = dcl_corpus::Structured(1 << 20, 7);
  data.insert(data.end(), tail.begin(), tail.end());
  Write("long.txt", data);
  ASSERT_EQ(Run({"-c", "-v"}, "long.txt"), 0) << stderr_;
  const std::vector<std::uint8_t> packed(stdout_.begin(), stdout_.end());
  EXPECT_EQ(packed[0], 1) << "text's coding, chosen on the first part";
  EXPECT_TRUE(dcl::ExplodeBuffer(packed) == data);
  EXPECT_NE(stderr_.find("stdin: " + std::to_string(data.size()) + " -> " +
                         std::to_string(packed.size()) + " bytes"),
            std::string::npos)
      << stderr_;
  ASSERT_EQ(Run({"-k", "long.txt"}), 0) << stderr_;
  EXPECT_TRUE(Read("long.txt.pk") == packed);
}

// An input without end (a zero device of our own) is compressed in bounded memory: the tool
// reads far more than it ever holds, and its output flows.
TEST_F(Tool, AnEndlessInputIsCompressedInBoundedMemory) {
  const std::string zero = dir_.File("zero");
  if (::mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
    GTEST_SKIP() << "cannot make a device node (needs CAP_MKNOD)";
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  testsupport::ChildSetup setup{.inFile = zero, .workDir = dir_.path().string()};
  const pid_t pid = testsupport::StartChild(DCL_TOOL_PATH, {"-c"}, setup, pipe[1], -1);
  ::close(pipe[1]);
  // What the process has read, and the most memory it has held, from its own accounts.
  const auto account = [pid](const std::string& file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()));
    return 0ull;
  };
  constexpr unsigned long long kHeldLimit = 48ull << 20, kToRead = 64ull << 20;
  std::string out;
  unsigned long long read = 0, heldKiB = 0;
  char buf[65536];
  for (;;) {
    // Sampled while waiting for output too: a tool that holds its input shows no output.
    pollfd ready{pipe[0], POLLIN, 0};
    if (::poll(&ready, 1, 20) > 0) {
      const ssize_t n = ::read(pipe[0], buf, sizeof buf);
      if (n <= 0) break;  // the tool ended
      out.append(buf, static_cast<std::size_t>(n));
    }
    read = account("io", "rchar:");
    heldKiB = account("status", "VmHWM:");
    if (read >= kToRead || heldKiB * 1024 >= kHeldLimit) break;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(pipe[0]);
  EXPECT_GE(read, kToRead);
  EXPECT_LT(heldKiB * 1024, kHeldLimit);
  ASSERT_GE(out.size(), 2u);
  EXPECT_LE(out[0], 1) << "a stream's header";
  EXPECT_TRUE(out[1] >= 4 && out[1] <= 6) << "a stream's header";
}

TEST_F(Tool, Help) {
  EXPECT_EQ(Run({"--help"}), 0);
  for (const char* opt : {"--decompress", "--stdout", "--keep", "--force", "--mode", "--dict"}) {
    EXPECT_NE(stdout_.find(opt), std::string::npos) << opt;
  }
}

}  // namespace
