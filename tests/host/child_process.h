#pragma once
// A program of ours run as a child process the way a person starts it from a shell: with extra
// environment, standard input from /dev/null, its output into files, and a deadline.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace hosttest {

// Starts argv[0] (searched in PATH) in `workDir` (empty: the test's own); returns its pid. In
// `env`, "NAME=VALUE" sets a variable and a bare "NAME" removes it.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& out = "/dev/null", const std::string& err = "/dev/null",
            const std::string& workDir = {});

// Exit status (128 + signal when killed), or nothing when it did not end in time (it is then
// killed).
std::optional<int> WaitFor(pid_t pid, std::chrono::seconds limit);

std::string Slurp(const std::string& path);

}  // namespace hosttest
