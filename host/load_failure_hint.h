#pragma once
// After a program said the file named on its command line did not load: what the host can see
// and the program cannot (a name that leads outside --dir, a host path, the file's contents).
#include <string>

#include "host/program_guide.h"

namespace pc {
class Dos;
}

namespace host {

// The hint line for standard error after the program ended with `status` (its load-failure
// status or a run-time error), starting with `prefix` and ": ", or "" when the host sees
// nothing to add. `dosDirectory` is --dir as given, `name` the program's argument.
std::string LoadFailureHint(const std::string& prefix, const LoadFailure& failure, int status,
                            const pc::Dos& dos, const std::string& dosDirectory,
                            const std::string& name);

// `word` as one word for a POSIX shell, quoted only when it needs to be; control characters
// become '?', so that a hint cannot steer the terminal.
std::string ShellWord(const std::string& word);

}  // namespace host
