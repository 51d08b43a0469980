#pragma once
// A program in text mode run from a terminal: what is typed reaches the BIOS keyboard. The
// terminal is put in raw mode (no echo, no line editing) and given back as it was on every way
// out: normal end, exit(), fatal signals.
#include <chrono>
#include <memory>

#include "host/input/live_input.h"

namespace host {

class TerminalFrontEnd {
 public:
  static constexpr int kUserStopStatus = 130;

  // nullptr when standard input is not a terminal.
  static std::unique_ptr<TerminalFrontEnd> Open();
  ~TerminalFrontEnd();
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  // Reads what was typed, without waiting; whether anything was. Ctrl+C throws
  // pc::MachineStop{130}.
  bool poll(LiveInput& input);
  // Waits up to `timeout` for something to read; whether it came (or the terminal went).
  bool wait(std::chrono::nanoseconds timeout) const;

 private:
  TerminalFrontEnd() = default;
};

}  // namespace host
