#pragma once
// The window (SDL): shows the frames the VGA composes, integer-scaled, optionally at 4:3; turns
// host keys and the mouse into key and mouse events for the machine, except the hotkeys
// (hotkeys.h). Input is handed on (to input/live_input.h) only from poll(), which runs at
// interrupt points.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frontends/display_connection.h"
#include "host/frontends/hotkeys.h"
#include "host/input/key_delivery.h"
#include "host/input/live_input.h"
#include "pc/bios/mouse_input.h"
#include "pc/machine.h"
#include "pc/video/frame.h"

namespace host {

struct WindowSettings {
  std::string title;
  int scale = 0;  // 0: the largest that fits the screen
  bool aspect = false;
};

class WindowFrontEnd {
 public:
  static constexpr int kUserStopStatus = 130;

  // Whether a window could be shown: a display that an SDL video driver reaches (drivers that
  // draw into memory only do not count). `error` says why not.
  static bool DisplayAvailable(std::string& error);
  // Opens the window; nullptr with `error` set when no display can be opened.
  static std::unique_ptr<WindowFrontEnd> Open(pc::Machine& machine, LiveInput& input,
                                              WindowSettings settings, std::string& error);
  ~WindowFrontEnd();
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void show(const pc::Frame& frame);
  // From now on the input goes to `machine` through `input` (a rewind replaced the run): what
  // was queued or held for the last one is dropped.
  void rebind(pc::Machine& machine, LiveInput& input);
  // Takes the host's events, first waiting up to `waitMs` for one: keys and mouse go to the
  // machine; Ctrl+F9 or closing the window throws pc::MachineStop{130}. Returns the hotkeys
  // that are the caller's to act on (recordings, pause; fast forward is fastForwardHeld()).
  std::vector<Hotkey> poll(int waitMs = 0);
  // Whether poll() may find events: the display server sent something, SDL holds events of its
  // own making, or a call since the last poll may have read some from the connection into a
  // queue where no wait sees them. A poll costs several system calls, this question one.
  bool eventsMayWait() const { return holdsInput() || connection_->readable(); }
  // The part of eventsMayWait() that needs no look at the connection.
  bool holdsInput() const;
  // Waits up to `timeout` for the display server to send something; whether it did.
  bool waitForEvents(std::chrono::nanoseconds timeout) const { return connection_->wait(timeout); }
  bool minimised() const { return minimised_; }
  bool fastForwardHeld() const { return fastForwardHeld_; }
  // Shown in the title after the program's name, until the next one.
  void setStatus(std::string status);
  // What the window did, in one line on standard error and in the title.
  void say(const std::string& message);
  std::uint64_t framesShown() const { return framesShown_; }
  // The picture on screen; none before the first frame.
  const pc::Frame* shownFrame() const { return framesShown_ > 0 ? &shown_ : nullptr; }

 private:
  WindowFrontEnd(pc::Machine& machine, LiveInput& input, WindowSettings settings)
      : machine_(&machine), input_(&input), settings_(std::move(settings)) {}
  bool create(std::string& error);
  void handle(const SDL_Event& event);
  void handleKey(const SDL_KeyboardEvent& key);
  // Lets go of every key held in the machine (the window lost the keyboard).
  void releaseHeldKeys();
  // Input for the machine goes through a queue of its own: see deliver().
  void toMachine(const KeyRow& row, KeyAction action);
  void toMachine(const pc::MouseInput& mouse);
  // Lets go of a held key: the key, then the modifier it was held with.
  void letGo(const HeldKeys& keys);
  // Hands the queued input to the machine in order, a button's press or release at most once
  // per virtual moment: a program that polls the buttons sees a click only if it runs between
  // the two, and the host may take both from the display in one look.
  void deliver();
  void setCaptured(bool captured, const char* why = nullptr);
  void updateTitle();
  // Puts the program's mouse on the VGA pixel under window point (x, y).
  void moveToPointer(int x, int y);
  void present();
  void drawOnSurface(SDL_Surface* surface, const SDL_Rect& dst, bool whole, bool barsMoved);
  void drawWithRenderer(const SDL_Rect& dst);
  // The window's size in pixels (more than its size on high-density screens).
  void outputSize(int& width, int& height) const;
  // Window pixels per VGA pixel across, as last drawn.
  double pixelScale() const { return drawScale_ > 0 ? drawScale_ : 1.0; }

  pc::Machine* machine_;
  LiveInput* input_;
  WindowSettings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none: the picture is drawn into the window's pixels
  SDL_Texture* texture_ = nullptr;
  std::unique_ptr<DisplayConnection> connection_;
  bool mayHoldEvents_ = true;  // see eventsMayWait()
  int textureWidth_ = 0, textureHeight_ = 0;
  // The last frame shown, kept to be drawn again when the window changes.
  pc::Frame shown_;
  double drawScale_ = 0;
  SDL_Rect picture_{};                      // where the picture was last drawn, in renderer pixels
  int outputWidth_ = 0, outputHeight_ = 0;  // the renderer's size then
  bool barsLost_ = true;                    // the window's pixels beside the picture are gone
  bool minimised_ = false;
  bool captured_ = false;
  bool fastForwardHeld_ = false;
  std::string status_;
  std::vector<Hotkey> hotkeys_;  // taken since the last poll
  std::uint64_t framesShown_ = 0;
  double mickeyX_ = 0, mickeyY_ = 0;  // host motion not yet sent as whole mickeys
  unsigned hostButtons_ = 0;          // buttons whose press took the mouse: releases kept too
  std::deque<ScriptEvent> pending_;
  // Keys held down in the machine, with the modifier each went down with.
  std::map<SDL_Scancode, HeldKeys> held_;
  std::optional<pc::Nanos> buttonHandedAt_;  // the virtual time of the last button handed on
};

}  // namespace host
