#pragma once
// Runs one of the programs built on the host's Main as RunProgram does, with --verbose added,
// and fails the current test when the host's report says the run touched something the emulated
// PC does not implement (or when a run that took place reported nothing). Unless the caller
// asked for --verbose itself, the lines the option added are taken out of `err`, so the test
// sees the output it would see without the check.
#include <string>
#include <vector>

#include "support/run_program.h"

namespace testsupport {

RunResult RunOnEmulatedPc(const std::string& path, const std::vector<std::string>& args,
                          const std::string& workDir = {});

}  // namespace testsupport
