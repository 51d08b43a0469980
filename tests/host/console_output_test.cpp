// The program's console on host streams that are not terminals: what reaches the file at each
// line end and before the program waits for a key, while the stream is fully buffered.
#include "host/run/console_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc/machine.h"
#include "support/temp_dir.h"

namespace {

class ConsoleOutput : public ::testing::Test {
 protected:
  ConsoleOutput() {
    for (int h : {1, 2}) {
      path_[h] = dir_.File(h == 1 ? "out.txt" : "err.txt");
      stream_[h] = std::fopen(path_[h].c_str(), "w");
      // A file or a pipe is fully buffered; the buffer is large enough to hold everything.
      std::setvbuf(stream_[h], nullptr, _IOFBF, 1 << 16);
    }
    host::ConnectConsole(machine_, stream_[1], stream_[2]);
  }
  ~ConsoleOutput() override {
    for (int h : {1, 2}) std::fclose(stream_[h]);
  }

  // What the file holds now, as another process reading it would see it.
  std::string onDisk(int handle) const { return testsupport::ReadText(path_[handle]); }

  void waitForKey(std::uint8_t function) {
    machine_.keyboard().push({0x39, ' '});
    pc::Registers regs;
    regs.setAh(function);
    machine_.interrupt(0x16, regs);
  }

  testsupport::TempDir dir_{"console_output"};
  pc::Machine machine_;
  std::string path_[3];
  std::FILE* stream_[3] = {};
};

TEST_F(ConsoleOutput, EachLineReachesTheFileWhenItEnds) {
  for (int h : {1, 2}) {
    machine_.consoleOutput(h, "first\r\nsec");
    EXPECT_EQ(onDisk(h), "first\n") << "handle " << h;
    machine_.consoleOutput(h, "ond\r\n");
    EXPECT_EQ(onDisk(h), "first\nsecond\n") << "handle " << h;
  }
}

TEST_F(ConsoleOutput, APromptReachesTheFileBeforeTheProgramWaitsForAKey) {
  // Read a key (00h) and ask whether one is there (01h) both wait for the user.
  std::string expected[3];
  for (std::uint8_t function : {std::uint8_t{0x00}, std::uint8_t{0x01}}) {
    for (int h : {1, 2}) {
      std::string prompt = "Press a key " + std::to_string(function) + " ";
      machine_.consoleOutput(h, prompt);
      expected[h] += prompt;
    }
    waitForKey(function);
    for (int h : {1, 2}) EXPECT_EQ(onDisk(h), expected[h]) << "function " << int{function};
  }
}

}  // namespace
