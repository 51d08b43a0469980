#include "host/run/stop_signals.h"

#include <atomic>
#include <csignal>

#include "outfile/pending_files.h"
#include "pc/machine.h"

namespace host {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kLastSignal = 64;

std::atomic<int> gReceived{0};
// What each signal did before; the second signal hands over to it (the terminal's handler
// gives the terminal back, outfile's removes temporaries, or the default ends the process).
struct sigaction gPrevious[kLastSignal + 1];
bool gInstalled[kLastSignal + 1];

extern "C" void OnStopSignal(int sig) {
  int expected = 0;
  if (gReceived.compare_exchange_strong(expected, sig)) return;
  outfile::RemovePendingFiles();
  ::sigaction(sig, &gPrevious[sig], nullptr);
  std::raise(sig);
}

}  // namespace

StopSignals::StopSignals() {
  gReceived = 0;
  for (int sig : kSignals) {
    struct sigaction current {};
    gInstalled[sig] = false;
    if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // One at a time, in the order they come: a later one never runs nested inside the first.
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    gInstalled[sig] = ::sigaction(sig, &action, &gPrevious[sig]) == 0;
  }
}

StopSignals::~StopSignals() {
  for (int sig : kSignals)
    if (gInstalled[sig]) ::sigaction(sig, &gPrevious[sig], nullptr);
}

int StopSignals::received() {
  return gReceived.load();
}

}  // namespace host
