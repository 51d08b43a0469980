#pragma once
// The program's console on the host's standard output and standard error.
#include <cstdint>
#include <cstdio>

namespace pc {
class Machine;
}

namespace host {

// Writes what the program writes to handle 1 to `out` and to handle 2 to `err`, without the
// carriage returns. Output is passed on at every line end and before the program waits for a
// key, so that a pipe or a file sees each line when it is written, a prompt before the key it
// asks for, and nothing is lost when the run is killed. What the program writes before virtual
// time `from` is left out (a rewound run's replay has shown it already).
void ConnectConsole(pc::Machine& machine, std::FILE* out = stdout, std::FILE* err = stderr,
                    std::int64_t from = 0);

}  // namespace host
