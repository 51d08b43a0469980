#pragma once
// Runs a program to its end as a child process (ChildProcess's way of starting it) and
// collects what it printed and its exit status. Standard output is a pipe, as in a shell
// pipeline.
#include <string>
#include <vector>

#include "support/child_process.h"

namespace testsupport {

struct RunResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// `setup`'s output files are not used: both outputs are collected.
RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const ChildSetup& setup);
RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::string& workDir = {});

// The lines of a program's output, without their line ends (CR LF, as DOS and a terminal write
// them, or LF); no last empty line for a text that ends with one.
std::vector<std::string> Lines(const std::string& text);

}  // namespace testsupport
