#pragma once
// A program of ours started in the background, for tests that act on it while it runs
// (signals, FIFOs): its output goes to files, and it is killed and reaped if still running when
// the object goes.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  // Standard output and error go to the files named (empty: /dev/null).
  ChildProcess(const std::string& path, const std::vector<std::string>& args,
               const std::string& outFile = {}, const std::string& errFile = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void signal(int sig) const;

  struct End {
    bool exited = false;  // exit() with `status`, or else ended by `signal`
    int status = -1;
    int signal = 0;
  };
  End wait();

 private:
  pid_t pid_ = -1;
};

// Checks `condition` every few milliseconds until it holds; false when `limit` passes first.
// The limit only keeps a broken run from hanging the suite.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::seconds limit = std::chrono::seconds(120));

// Everything written into the FIFO at `fifo` while `run` runs. The FIFO is opened without
// waiting for a writer, so a `run` that never opens it gives "" rather than a hang.
std::string ReadFifoWhile(const std::string& fifo, const std::function<void()>& run);

}  // namespace testsupport
