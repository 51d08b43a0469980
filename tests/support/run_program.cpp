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
  while ((n = ::read(fd, buf.data(), buf.size())) > 0) s.append(buf.data(), static_cast<size_t>(n));
  return s;
}

}  // namespace

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::string& workDir) {
  // stderr goes to a temporary file so that neither pipe can fill up and block the child.
  char errName[] = "/tmp/run_program_err_XXXXXX";
  int errFd = ::mkstemp(errName);
  int outPipe[2];
  if (errFd < 0 || ::pipe(outPipe) != 0) throw std::runtime_error("cannot create pipes");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errFd, 2);
    ::close(outPipe[0]);
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  RunResult r;
  r.out = Drain(outPipe[0]);
  ::close(outPipe[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  ::lseek(errFd, 0, SEEK_SET);
  r.err = Drain(errFd);
  ::close(errFd);
  ::unlink(errName);
  return r;
}

}  // namespace testsupport
