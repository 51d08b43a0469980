// Where the dcl tool's forced outputs go: a link's target (the link stays), a FIFO in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dcl/explode.h"

namespace {

namespace fs = std::filesystem;

class ToolOutputs : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "dcl_outputs_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Run(const std::string& args) {
    std::string cmd = "cd '" + dir_.string() + "' && '" DCL_TOOL_PATH "' " + args + " 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string Explode(const std::string& packed) {
    std::vector<std::uint8_t> bytes(packed.begin(), packed.end());
    std::vector<std::uint8_t> out = dcl::ExplodeBuffer(bytes, nullptr);
    return {out.begin(), out.end()};
  }

  fs::path dir_;
};

const std::string kText = "to be compressed, to be compressed, to be compressed\n";

TEST_F(ToolOutputs, ALinkedOutputHasItsTargetReplacedAndStays) {
  Write("a.txt", kText);
  Write("real.pk", "old");
  fs::create_symlink("real.pk", dir_ / "a.txt.pk");
  ASSERT_EQ(Run("-f -k a.txt"), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "a.txt.pk"));
  EXPECT_EQ(Explode(Read("real.pk")), kText);
}

TEST_F(ToolOutputs, AFifoIsWrittenInPlace) {
  Write("b.txt", kText);
  const std::string fifo = (dir_ / "b.txt.pk").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // Open without waiting for the writer; the stream is far smaller than the FIFO holds.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(Run("-f -k b.txt"), 0);
  std::string received(4096, '\0');
  ssize_t n = ::read(reader, received.data(), received.size());
  ::close(reader);
  received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(Explode(received), kText);
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
