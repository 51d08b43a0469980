#include "support/virtual_display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/child_process.h"

namespace testsupport {

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  server_ = ::fork();
  if (server_ == 0) {
    ::close(fds[0]);
    ::setsid();
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::string fd = std::to_string(fds[1]);
    // -noreset: by default the server resets whenever its last client leaves (each xdotool
    // call), and a program connecting in that moment is refused.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-noreset",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes the display number it chose, then a newline, once it is ready.
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
}

int RunTool(const std::string& tool, const std::vector<std::string>& args,
            std::vector<std::string> env, const std::string& out, std::chrono::seconds limit) {
  ChildProcess child(tool, args, {.outFile = out, .env = std::move(env), .leakChecks = false});
  return ExitCode(child, limit);
}

int Xdotool(const std::string& display, const std::vector<std::string>& args) {
  return RunTool("xdotool", args, {"DISPLAY=" + display});
}

}  // namespace testsupport
