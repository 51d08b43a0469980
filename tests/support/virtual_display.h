#pragma once
// A virtual X server (Xvfb) of the test's own, for window tests, and xdotool to type and click
// into it. A test whose display() is empty skips (prerequisites.h): Xvfb is not installed or did
// not start.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class VirtualDisplay {
 public:
  // Starts Xvfb with a 1024x768 screen and waits until it takes clients.
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when no server runs.
  const std::string& display() const { return display_; }

 private:
  pid_t server_ = -1;
  std::string display_;
};

// Runs `tool` with `args` and `env` to its end (at most `limit`, then it is killed), its
// standard output into `out` (empty: nowhere); its exit code as a shell reports it.
int RunTool(const std::string& tool, const std::vector<std::string>& args,
            std::vector<std::string> env, const std::string& out = {},
            std::chrono::seconds limit = std::chrono::seconds(30));

// xdotool on `display`; its exit code.
int Xdotool(const std::string& display, const std::vector<std::string>& args);

}  // namespace testsupport
