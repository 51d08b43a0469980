// Where the dcl tool's forced outputs go: a link's target (the link stays), a FIFO in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dcl/explode.h"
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

}  // namespace
