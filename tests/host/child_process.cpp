/*
 * Runs a program as a child process with its own environment, directory and output files, and
 * waits for it with a time limit. Spawn returns at once with the process id, WaitFor must then be
 * given that id to reap the child, and Slurp reads the output files afterwards.
 */
#include "child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace hosttest {

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& out, const std::string& err, const std::string& workDir) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The desktop bus library SDL opens keeps blocks to the end of the process; in sanitizer
    // builds that would count as a leak of the window path. Memory errors are still caught.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
    for (const auto& e : env) {
      // Only the first '=' separates, so "A=b=c" sets A to "b=c". An entry without '=' removes the
      // variable.
      auto eq = e.find('=');
      if (eq == std::string::npos) {
        ::unsetenv(e.c_str());
      } else {
        ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
    }
    // Changing directory comes before the redirections, so relative out and err paths are taken
    // from workDir.
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
    std::freopen("/dev/null", "r", stdin);
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Returns the exit status, or 128 plus the signal number, so a child ended by SIGKILL gives 137.
// At the limit the child is killed and reaped, and the result is empty.
std::optional<int> WaitFor(pid_t pid, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

// A file that can't be opened gives an empty string, just like an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace hosttest
