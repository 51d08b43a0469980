#pragma once
// The temporary files of outputs not yet complete, kept where a signal handler can reach them.
// A program ended by SIGINT, SIGTERM or SIGHUP removes them on its way out: unless the program
// has its own handler for a signal, the first temporary file installs one that removes them
// and then ends the program as the signal would have.
#include <string>

namespace outfile {

// Async-signal-safe: removes every temporary file still registered.
void RemovePendingFiles() noexcept;

// A slot for `path`, or -1 when all are taken (the file is then only removed on the normal
// paths). Unregister with the slot once the file is renamed or removed.
int RegisterPendingFile(const std::string& path);
void UnregisterPendingFile(int slot);

}  // namespace outfile
