/*
 * Installs two callbacks on the machine: a sink that filters console text and routes it to two
 * streams, and a keyboard observer that flushes both.
 */
#include "host/run/console_output.h"

#include <string_view>

#include "pc/machine.h"

namespace host {

void ConnectConsole(pc::Machine& machine, std::FILE* out, std::FILE* err, std::int64_t from) {
  machine.setConsoleSink([&machine, out, err, from](int handle, std::string_view text) {
    if (machine.now() < from) return;
    // Handles other than 2 all go to `out`.
    std::FILE* stream = handle == 2 ? err : out;
    for (char c : text) {
      if (c == '\r') continue;
      std::fputc(c, stream);
      if (c == '\n') std::fflush(stream);
    }
  });
  machine.keyboard().setWaitObserver([out, err] {
    std::fflush(out);
    std::fflush(err);
  });
}

}  // namespace host
