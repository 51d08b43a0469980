// Apart from the window's code: SDL's window-system header brings in Xlib's, whose macros
// (None, Bool, Status) would clash with names elsewhere.
#include "host/frontends/display_connection.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <ctime>
#include <thread>

namespace host {

DisplayConnection::DisplayConnection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return;
    // X only: other display systems keep being asked through SDL at every look.
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
    fd_ = ConnectionNumber(info.info.x11.display);
    display_ = info.info.x11.display;
  }
#endif
}

bool DisplayConnection::queued() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  return display_ && QLength(static_cast<Display*>(display_)) > 0;
#else
  return false;
#endif
}

bool DisplayConnection::readable() const {
  if (fd_ < 0 || queued()) return true;
  pollfd watched{fd_, POLLIN, 0};
  // An error or a hang-up is for SDL to find too.
  return ::poll(&watched, 1, 0) != 0;
}

bool DisplayConnection::wait(std::chrono::nanoseconds timeout) const {
  if (timeout <= std::chrono::nanoseconds::zero() || queued()) return readable();
  if (fd_ < 0) {
    std::this_thread::sleep_for(timeout);
    return false;
  }
  pollfd watched{fd_, POLLIN, 0};
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec limit{static_cast<std::time_t>(seconds.count()),
                 static_cast<long>((timeout - seconds).count())};
  // Something came, or the wait was cut short (a signal to stop, perhaps): the caller looks.
  return ::ppoll(&watched, 1, &limit, nullptr) != 0;
}

}  // namespace host
