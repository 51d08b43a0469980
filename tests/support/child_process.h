#pragma once
// A program started as a child process, for tests that act on it while it runs (signals,
// FIFOs, windows): its output goes to files, and it is killed and reaped if still running when
// the object goes. RunProgram (run_program.h) starts its children the same way.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// How a child starts, as a person starts it from a shell.
struct ChildSetup {
  std::string inFile = {};   // standard input (empty: /dev/null)
  std::string outFile = {};  // standard output (empty: /dev/null)
  std::string errFile = {};  // standard error (empty: /dev/null)
  // "NAME=VALUE" sets a variable, a bare "NAME" removes it.
  std::vector<std::string> env = {};
  std::string workDir = {};  // empty: the test's own
  // Off for children that open a window: the desktop bus library SDL opens keeps blocks to the
  // end of the process, which a sanitizer build would report as a leak. Memory errors are still
  // caught. An ASAN_OPTIONS given from outside is left as it is.
  bool leakChecks = true;
};

class ChildProcess {
 public:
  // `path` is searched in PATH when it holds no slash.
  ChildProcess(const std::string& path, const std::vector<std::string>& args,
               const ChildSetup& setup = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void signal(int sig) const;
  // True while the child has not ended.
  bool running();

  struct End {
    bool exited = false;  // exit() with `status`, or else ended by `signal`
    int status = -1;
    int signal = 0;
    // As a shell reports it: the exit status, or 128 + the signal.
    int code() const { return exited ? status : 128 + signal; }
  };
  End wait();
  // Empty when the child is still running after `limit`; it is then killed.
  std::optional<End> wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<End> end_;
};

// The child's exit code as a shell reports it; -1 when it was still running after `limit`
// (it is then killed).
int ExitCode(ChildProcess& child, std::chrono::milliseconds limit);

// Starts `path` with `args` as `setup` says; `outFd` and `errFd`, when not -1, are used for
// standard output and error instead of the files named.
pid_t StartChild(const std::string& path, const std::vector<std::string>& args,
                 const ChildSetup& setup, int outFd = -1, int errFd = -1);

// Checks `condition` every few milliseconds until it holds; false when `limit` passes first.
// The limit only keeps a broken run from hanging the suite.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::seconds limit = std::chrono::seconds(120));

// Everything written into the FIFO at `fifo` while `run` runs. The FIFO is opened without
// waiting for a writer, so a `run` that never opens it gives "" rather than a hang.
std::string ReadFifoWhile(const std::string& fifo, const std::function<void()>& run);

}  // namespace testsupport
