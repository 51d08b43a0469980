#pragma once
// Runs a program of ours as a child process and collects what it printed and its exit status.
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::string& workDir = {});

}  // namespace testsupport
