// Where the dcl tool's forced outputs go: a link's target (the link stays), a FIFO in place;
// never into the input itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dcl/explode.h"
#include "dcl/implode.h"
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool with the scratch folder as its working directory, so tests pass bare file names.
// googletest makes a new fixture for each test, so no files carry over.
class ToolOutputs : public testing::Test {
 protected:
  int Run(const std::vector<std::string>& args) {
    return testsupport::RunProgram(DCL_TOOL_PATH, args, dir_.path().string()).status;
  }
  void Write(const std::string& name, const std::string& text) { dir_.Write(name, text); }
  std::string Read(const std::string& name) { return testsupport::ReadText(dir_.File(name)); }
  // Decodes in-process with the library, so tests compare content and do not depend on the exact
  // packed bytes.
  static std::string Explode(const std::string& packed) {
    std::vector<std::uint8_t> bytes(packed.begin(), packed.end());
    std::vector<std::uint8_t> out = dcl::ExplodeBuffer(bytes, nullptr);
    return {out.begin(), out.end()};
  }

  testsupport::TempDir dir_{"dcl_outputs_test"};
};

const std::string kText = "to be compressed, to be compressed, to be compressed\n";

TEST_F(ToolOutputs, ALinkedOutputHasItsTargetReplacedAndStays) {
  Write("a.txt", kText);
  Write("real.pk", "old");
  // The relative target is resolved from the link's own folder, so it names the real.pk written
  // above.
  fs::create_symlink("real.pk", dir_.path() / "a.txt.pk");
  ASSERT_EQ(Run({"-f", "-k", "a.txt"}), 0);
  // is_symlink looks at the link itself; reading real.pk by name then shows that the new data
  // reached the target.
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "a.txt.pk"));
  EXPECT_EQ(Explode(Read("real.pk")), kText);
}

TEST_F(ToolOutputs, AFifoIsWrittenInPlace) {
  Write("b.txt", kText);
  const std::string fifo = (dir_.path() / "b.txt.pk").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // Open without waiting for the writer; the stream is far smaller than the FIFO holds.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Run returns after the tool has ended, so the whole stream is waiting in the FIFO, held there
  // by the open reader.
  ASSERT_EQ(Run({"-f", "-k", "b.txt"}), 0);
  std::string received(4096, '\0');
  ssize_t n = ::read(reader, received.data(), received.size());
  ::close(reader);
  // A failed read gives -1 and becomes an empty string.
  received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(Explode(received), kText);
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The output is the input by another name: a link either way, a second hard link, or standard
// output appended to the input. Every mode refuses before writing, also with -f and -k, and
// leaves both names as they were.
TEST_F(ToolOutputs, TheInputIsNeverItsOwnOutput) {
  const std::vector<std::uint8_t> plain(kText.begin(), kText.end());
  const std::vector<std::uint8_t> packedBytes = dcl::Implode(plain);
  const std::string packed(packedBytes.begin(), packedBytes.end());
  enum class Link { kSymbolic, kHard, kNone };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;    // x or x.pk, holding kText or its stream
    Link link;            // the other name of the two leads to the input
    bool appendStdout;    // standard output appended to the input
    bool stdinIsInput;    // the input given on standard input
    std::string message;  // after "dcl: "
  };
  const std::string same = ": the output is the input file itself; nothing written\n";
  const Case cases[] = {
      {"x.pk a link to x", {"-f", "x"}, "x", Link::kSymbolic, false, false, "x.pk" + same},
      {"x.pk a link to x, -k", {"-kf", "x"}, "x", Link::kSymbolic, false, false, "x.pk" + same},
      {"x a link to x.pk", {"-d", "-f", "x.pk"}, "x.pk", Link::kSymbolic, false, false, "x" + same},
      {"x.pk a hard link of x", {"-f", "x"}, "x", Link::kHard, false, false, "x.pk" + same},
      {"x a hard link of x.pk", {"-df", "x.pk"}, "x.pk", Link::kHard, false, false, "x" + same},
      {"-c appended to x", {"-c", "x"}, "x", Link::kNone, true, false, "stdout" + same},
      {"-dc appended to x.pk", {"-dc", "x.pk"}, "x.pk", Link::kNone, true, false, "stdout" + same},
      {"x on standard input, appended", {}, "x", Link::kNone, true, true, "stdout" + same},
      {"x.pk on standard input, appended",
       {"-d"},
       "x.pk",
       Link::kNone,
       true,
       true,
       "stdout" + same},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    const bool compressed = c.input == "x.pk";
    const std::string contents = compressed ? packed : kText;
    Write(c.input, contents);
    const std::string other = compressed ? "x" : "x.pk";
    if (c.link == Link::kSymbolic) fs::create_symlink(c.input, dir_.path() / other);
    if (c.link == Link::kHard) fs::create_hard_link(dir_.path() / c.input, dir_.path() / other);

    testsupport::ChildSetup setup{.workDir = dir_.path().string()};
    if (c.stdinIsInput) setup.inFile = dir_.File(c.input);
    const int out = c.appendStdout ? ::open(dir_.File(c.input).c_str(), O_WRONLY | O_APPEND)
                                   : ::open("/dev/null", O_WRONLY);
    std::string errTemplate = (fs::temp_directory_path() / "dcl_outputs_err.XXXXXX").string();
    const int err = ::mkstemp(errTemplate.data());
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    const pid_t pid = testsupport::StartChild(DCL_TOOL_PATH, c.args, setup, out, err);
    ::close(out);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    const std::string message = testsupport::ReadText(errTemplate);
    ::close(err);
    ::unlink(errTemplate.c_str());
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 1) << wstatus;
    EXPECT_EQ(message, "dcl: " + c.message);
    EXPECT_EQ(Read(c.input), contents) << "the input is untouched";
    if (c.link == Link::kSymbolic) {
      EXPECT_TRUE(fs::is_symlink(dir_.path() / other));
    } else if (c.link == Link::kHard) {
      EXPECT_EQ(Read(other), contents);
    }
    std::vector<std::string> names = {c.input};
    if (c.link != Link::kNone) names = {"x", "x.pk"};
    EXPECT_EQ(testsupport::FolderEntries(dir_.path()), names) << "no other file, no temporary";
  }
}

}  // namespace
