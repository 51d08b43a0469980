/*
 * Starts programs with fork and exec and follows them to their end. StartChild makes its changes
 * to environment, directory and descriptors in the child, so the test process keeps its own; a
 * failed setup step ends the child with 126, a failed exec with 127. ChildProcess records the
 * result in end_ once the child is reaped, and its methods look there first, because the system
 * may give a reaped pid to another process. The waiting helpers poll against a steady clock.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// Runs in the forked child, so it leaves with _exit: a normal exit would run the test process's
// exit handlers and flush its copied output buffers.
void Redirect(const std::string& file, int fd, int flags) {
  int to = ::open(file.empty() ? "/dev/null" : file.c_str(), flags, 0644);
  if (to < 0) ::_exit(126);
  ::dup2(to, fd);
  ::close(to);
}

// Decodes a waitpid status: exit(3) gives code() 3, while death by SIGKILL (9) gives 137.
ChildProcess::End EndOf(int status) {
  ChildProcess::End end;
  end.exited = WIFEXITED(status);
  if (end.exited) end.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace

pid_t StartChild(const std::string& path, const std::vector<std::string>& args,
                 const ChildSetup& setup, int outFd, int errFd) {
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid > 0) return pid;
  // Done before the loop over setup.env, so an entry there can still replace or remove it.
  if (!setup.leakChecks) ::setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  for (const auto& e : setup.env) {
    // Splits at the first '=' only, so "A=b=c" sets A to "b=c".
    auto eq = e.find('=');
    if (eq == std::string::npos) {
      ::unsetenv(e.c_str());
    } else {
      ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
  }
  // The directory changes before the files are opened, so relative names in setup resolve inside
  // workDir, as does a relative program path.
  if (!setup.workDir.empty() && ::chdir(setup.workDir.c_str()) != 0) ::_exit(126);
  Redirect(setup.inFile, STDIN_FILENO, O_RDONLY);
  const int written = O_WRONLY | O_CREAT | O_TRUNC;
  if (outFd >= 0) {
    ::dup2(outFd, STDOUT_FILENO);
  } else {
    Redirect(setup.outFile, STDOUT_FILENO, written);
  }
  if (errFd >= 0) {
    ::dup2(errFd, STDERR_FILENO);
  } else {
    Redirect(setup.errFile, STDERR_FILENO, written);
  }
  // The array only points into path and args, which outlive it here, and exec needs the closing
  // null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(path.c_str(), argv.data());
  ::_exit(127);
}

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& args,
                           const ChildSetup& setup)
    : pid_(StartChild(path, args, setup)) {}

// The kill is followed by a blocking wait, as an unreaped child would stay behind as a zombie.
ChildProcess::~ChildProcess() {
  if (end_) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

void ChildProcess::signal(int sig) const {
  if (!end_) ::kill(pid_, sig);
}

bool ChildProcess::running() {
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, so end_ is set only once it has
  // been reaped.
  if (!end_ && ::waitpid(pid_, &status, WNOHANG) == pid_) end_ = EndOf(status);
  return !end_;
}

ChildProcess::End ChildProcess::wait() {
  int status = 0;
  if (!end_ && ::waitpid(pid_, &status, 0) == pid_) end_ = EndOf(status);
  return end_.value_or(End{});
}

std::optional<ChildProcess::End> ChildProcess::wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      // Reaps the killed child and fills end_, so the destructor has nothing left to do; the
      // caller still gets an empty result for the timeout.
      wait();
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return end_;
}

int ExitCode(ChildProcess& child, std::chrono::milliseconds limit) {
  auto end = child.wait(limit);
  return end ? end->code() : -1;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it is tried at least once even with a limit of
  // zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string ReadFifoWhile(const std::string& fifo, const std::function<void()>& run) {
  int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) throw std::runtime_error("cannot open " + fifo);
  std::atomic<bool> done{false};
  std::string received;
  // Reads while run works, because a FIFO holds only a limited amount and a writer would block
  // once it is full. The string is left to this thread until join.
  std::thread reader([&] {
    char buffer[65536];
    // A read of 0 means only that no writer has the FIFO open, which is also true before the first
    // one arrives, so it ends the loop only after run has returned. An open but empty FIFO gives
    // -1 and is tried again.
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        received.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 && done) {
        return;  // every writer has closed, and the run is over
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  run();
  done = true;
  reader.join();
  ::close(fd);
  return received;
}

}  // namespace testsupport
