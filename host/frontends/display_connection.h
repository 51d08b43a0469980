#pragma once
// The connection to the display server under an SDL window, watched directly: a look at it is
// one system call, where SDL's own look for events makes several and most looks find nothing.
#include <SDL.h>

#include <chrono>

namespace host {

class DisplayConnection {
 public:
  // The connection of `window`'s display when it is an X server; otherwise none.
  explicit DisplayConnection(SDL_Window* window);

  bool known() const { return fd_ >= 0; }
  // Whether the display server has sent something not yet read, or Xlib has read events that
  // nobody took yet (always, when not known).
  bool readable() const;
  // Waits up to `timeout` for the display server to send something; whether it did (without a
  // known connection, just waits).
  bool wait(std::chrono::nanoseconds timeout) const;

 private:
  // Whether Xlib holds events it read while waiting for an answer: no look at the connection
  // sees those.
  bool queued() const;

  int fd_ = -1;
  void* display_ = nullptr;  // Xlib's Display
};

}  // namespace host
