#include "host/frontends/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "host/input/terminal_keys.h"

namespace host {

namespace {

// What the terminal was like; restored from the destructor, atexit and signal handlers, so it
// is plain data (tcsetattr is safe in a signal handler).
struct termios gSaved;
volatile std::sig_atomic_t gRaw = 0;

void Restore() {
  if (gRaw) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    gRaw = 0;
  }
}

void RestoreAndReraise(int sig) {
  Restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

constexpr std::array kFatalSignals{SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

}  // namespace

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open() {
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &gSaved) != 0) return nullptr;
  static bool registered = false;
  if (!registered) {
    std::atexit(Restore);
    for (int sig : kFatalSignals) std::signal(sig, RestoreAndReraise);
    registered = true;
  }
  struct termios raw = gSaved;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | BRKINT | ISTRIP | INPCK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // Output keeps its processing, so the program's lines still end properly.
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return nullptr;
  gRaw = 1;
  return std::unique_ptr<TerminalFrontEnd>(new TerminalFrontEnd());
}

TerminalFrontEnd::~TerminalFrontEnd() {
  Restore();
}

bool TerminalFrontEnd::wait(std::chrono::nanoseconds timeout) const {
  pollfd watched{STDIN_FILENO, POLLIN, 0};
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec limit{static_cast<std::time_t>(seconds.count()),
                 static_cast<long>((timeout - seconds).count())};
  return ::ppoll(&watched, 1, &limit, nullptr) > 0;
}

bool TerminalFrontEnd::poll(LiveInput& input) {
  std::array<char, 64> buffer;
  ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
  if (n <= 0) return false;
  TerminalKeys typed = DecodeTerminalInput({buffer.data(), static_cast<std::size_t>(n)});
  // A terminal sends characters, not keys going down and up: each is a press and release at
  // once, and no key is ever held.
  for (const pc::KeyStroke& k : typed.keys) input.press(k);
  if (typed.stop) throw pc::MachineStop{kUserStopStatus};
  return true;
}

}  // namespace host
