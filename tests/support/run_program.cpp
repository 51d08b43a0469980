/*
 * Starts a child with its standard output on a pipe and its standard error in a temporary file,
 * reads the pipe to its end, reaps the child and only then reads the file back.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace testsupport {

namespace {

std::string Drain(int fd) {
  std::string s;
  std::array<char, 4096> buf;
  ssize_t n;
  while ((n = ::read(fd, buf.data(), buf.size())) > 0)
    s.append(buf.data(), static_cast<std::size_t>(n));
  return s;
}

}  // namespace

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const ChildSetup& setup) {
  // stderr goes to a temporary file so that neither pipe can fill up and block the child.
  char errName[] = "/tmp/run_program_err_XXXXXX";
  int errFd = ::mkostemp(errName, O_CLOEXEC);
  int outPipe[2];
  if (errFd < 0 || ::pipe2(outPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot create pipes");
  pid_t pid = StartChild(path, args, setup, outPipe[1], errFd);
  ::close(outPipe[1]);
  RunResult r;
  // Reading ends once no process holds the write end, so the parent's own copy has to be closed
  // before this.
  r.out = Drain(outPipe[0]);
  ::close(outPipe[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  // A child killed by signal 9 gives 137.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  ::lseek(errFd, 0, SEEK_SET);
  // The descriptor shares its file position with the child's, so without the rewind reading would
  // start after the text.
  r.err = Drain(errFd);
  ::close(errFd);
  ::unlink(errName);
  return r;
}

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::string& workDir) {
  ChildSetup setup;
  setup.workDir = workDir;
  return RunProgram(path, args, setup);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Only one CR directly before the line end goes; "a\r\n\r\nb" gives "a", "" and "b".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace testsupport
