#include "host/frontends/window_front_end.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/frontends/picture_scaler.h"
#include "host/frontends/sdl_on_demand.h"
#include "host/input/key_delivery.h"
#include "host/input/key_table.h"

namespace host {

namespace {

constexpr int kBaseWidth = 320;
constexpr int kBaseHeight = 200;

int BaseHeight(bool aspect) {
  return aspect ? kBaseHeight * 6 / 5 : kBaseHeight;
}

// The largest whole scale whose window fits the screen (leaving room for the frame); nothing
// when the screen's size is unknown.
std::optional<int> FittingScale(bool aspect) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return std::nullopt;
  int s = std::min((usable.w - 16) / kBaseWidth, (usable.h - 48) / BaseHeight(aspect));
  return std::max(1, s);
}

// Without a display SDL falls back to drivers that draw into memory only: the run would go on
// with nothing to see. Those are left out unless SDL_VIDEODRIVER names them.
bool ChooseVideoDrivers(std::string& error) {
  if (std::getenv("SDL_VIDEODRIVER")) return true;
  // Without a runtime folder the Wayland library cannot connect and says so on standard error.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool waylandReachable = std::getenv("XDG_RUNTIME_DIR") || (wayland && wayland[0] == '/');
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    std::string_view name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !waylandReachable) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  if (drivers.empty()) {
    error = "this SDL has no video driver that shows a window";
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  return true;
}

// An OpenGL renderer that runs on the processor (no graphics hardware, a virtual X server)
// costs far more than the software one: every screen pixel goes through its shader.
bool RendersOnTheProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).find("opengl") != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (!name) return false;
  std::string_view renderer_name(reinterpret_cast<const char*>(name));
  for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (renderer_name.find(soft) != std::string_view::npos) return true;
  return false;
}

// Whether OpenGL could only run on the processor here, known without starting it (which loads
// the processor's OpenGL, a good part of a second, only to say so): no graphics device to reach.
bool NoGraphicsDevice() {
  std::error_code error;
  for (const char* device : {"/dev/dri", "/dev/nvidiactl"})
    if (std::filesystem::exists(device, error)) return false;
  return true;
}

// The renderer the window draws with; none: the picture goes into the window's own pixels. A
// renderer named in SDL_RENDER_DRIVER is taken as asked, the software one meaning the window's
// pixels (drawn here, with less copying); otherwise OpenGL only where a graphics card runs it.
SDL_Renderer* ChooseRenderer(SDL_Window* window) {
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (asked && *asked) {
    if (std::string_view(asked) == "software") return nullptr;
    return SDL_CreateRenderer(window, -1, 0);
  }
  if (NoGraphicsDevice()) return nullptr;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer && RendersOnTheProcessor(renderer)) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  return renderer;
}

bool InitVideo(std::string& error) {
  if (!LoadSdl(error) || !ChooseVideoDrivers(error)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = fmt::format("no display: {}", SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace

bool WindowFrontEnd::DisplayAvailable(std::string& error) {
  if (!InitVideo(error)) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(pc::Machine& machine, LiveInput& input,
                                                     WindowSettings settings, std::string& error) {
  // The first click into an unfocused window counts too (it may be the one that takes the mouse).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (!InitVideo(error)) return nullptr;
  std::unique_ptr<WindowFrontEnd> w(new WindowFrontEnd(machine, input, std::move(settings)));
  if (!w->create(error)) return nullptr;
  return w;
}

bool WindowFrontEnd::create(std::string& error) {
  std::optional<int> fitting = FittingScale(settings_.aspect);
  int scale = settings_.scale > 0 ? settings_.scale : fitting.value_or(2);
  if (fitting && scale > *fitting) {
    // A window larger than the screen would open partly off it, its middle out of reach.
    std::fprintf(stderr, "%s: --scale %d does not fit the screen; using %d\n",
                 settings_.title.c_str(), scale, *fitting);
    scale = *fitting;
  }
  // Hidden until the renderer is chosen: SDL replaces the window (a new X window) when a
  // renderer wants other flags, and a window shown that soon vanishes is a flash on the screen.
  window_ = SDL_CreateWindow(
      settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBaseWidth * scale,
      BaseHeight(settings_.aspect) * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  renderer_ = ChooseRenderer(window_);
  // Without a graphics card the picture goes straight into the window's pixels, enlarged here:
  // a software renderer would enlarge it pixel by pixel, then copy it once more.
  SDL_Surface* surface = nullptr;
  if (!renderer_) {
    // The window's pixels straight to the display, not through OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface = SDL_GetWindowSurface(window_);
    // A display that keeps no pixels of a window's own: whatever renderer it offers.
    if (!surface) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  }
  if (!renderer_ && !surface) {
    error = SDL_GetError();
    return false;
  }
  connection_ = std::make_unique<DisplayConnection>(window_);
  SDL_ShowWindow(window_);
  if (surface) {
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  }
  return true;
}

WindowFrontEnd::~WindowFrontEnd() {
  if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowFrontEnd::show(const pc::Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return;
  // A still picture comes again at every frame: what is on screen already shows it (a
  // difference shows in the first bytes that differ, so a moving picture costs little here).
  bool same = framesShown_ > 0 && frame.width == shown_.width && frame.height == shown_.height &&
              frame.text == shown_.text && frame.rgb == shown_.rgb;
  ++framesShown_;
  if (same) return;
  // As the VGA made it: converted to the window's layout only where it is drawn.
  shown_ = frame;
  present();
}

void WindowFrontEnd::rebind(pc::Machine& machine, LiveInput& input) {
  machine_ = &machine;
  input_ = &input;
  pending_.clear();
  held_.clear();
  buttonHandedAt_.reset();
}

void WindowFrontEnd::outputSize(int& width, int& height) const {
  if (renderer_)
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  else
    SDL_GetWindowSizeInPixels(window_, &width, &height);
}

void WindowFrontEnd::present() {
  if (shown_.rgb.empty()) return;
  SDL_Surface* surface = renderer_ ? nullptr : SDL_GetWindowSurface(window_);
  if (!renderer_ && !surface) return;
  int outW = 0, outH = 0;
  if (surface) {
    outW = surface->w;
    outH = surface->h;
  } else {
    outputSize(outW, outH);
  }
  // The picture's shape on screen: the VGA's pixels, or 4:3 with --aspect.
  double shownW = shown_.width;
  double shownH = settings_.aspect ? shown_.width * 3.0 / 4.0 : shown_.height;
  double s = std::min(outW / shownW, outH / shownH);
  // Whole multiples keep every VGA pixel the same size; a text screen in a small window may
  // have to shrink.
  bool whole = s >= 1;
  if (whole) s = std::floor(s);
  SDL_Rect dst;
  dst.w = static_cast<int>(shownW * s);
  dst.h = static_cast<int>(shownH * s);
  dst.x = (outW - dst.w) / 2;
  dst.y = (outH - dst.h) / 2;
  drawScale_ = dst.w / static_cast<double>(kBaseWidth);
  // Putting the picture up waits for the display server's answer; events read meanwhile are
  // queued in Xlib, where the connection's look finds them without a system call.
  bool barsMoved = barsLost_ || outW != outputWidth_ || outH != outputHeight_ ||
                   !SDL_RectEquals(&dst, &picture_);
  outputWidth_ = outW;
  outputHeight_ = outH;
  barsLost_ = false;
  picture_ = dst;
  if (surface)
    drawOnSurface(surface, dst, whole, barsMoved);
  else
    drawWithRenderer(dst);
}

void WindowFrontEnd::drawOnSurface(SDL_Surface* surface, const SDL_Rect& dst, bool whole,
                                   bool barsMoved) {
  // Only the bars beside the picture are cleared, and only when they move: the window's pixels
  // stay as drawn.
  if (barsMoved) {
    const SDL_Rect bars[] = {{0, 0, surface->w, dst.y},
                             {0, dst.y + dst.h, surface->w, surface->h - dst.y - dst.h},
                             {0, dst.y, dst.x, dst.h},
                             {dst.x + dst.w, dst.y, surface->w - dst.x - dst.w, dst.h}};
    for (const SDL_Rect& bar : bars)
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  if (whole && surface->format->format == SDL_PIXELFORMAT_RGB888) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* at = static_cast<std::uint8_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(dst.y) * surface->pitch +
               static_cast<std::ptrdiff_t>(dst.x) * 4;
    ScalePicture(shown_.rgb.data(), shown_.width, shown_.height,
                 {reinterpret_cast<std::uint32_t*>(at), surface->pitch, dst.w, dst.h});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    // Shrinking, or a window of another pixel layout: SDL's own stretch and conversion.
    std::vector<std::uint32_t> pixels(shown_.rgb.size() / 3);
    ScalePicture(shown_.rgb.data(), shown_.width, shown_.height,
                 {pixels.data(), shown_.width * 4, shown_.width, shown_.height});
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), shown_.width, shown_.height, 32, shown_.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!from) return;
    SDL_Rect to = dst;
    SDL_BlitScaled(from, nullptr, surface, &to);
    SDL_FreeSurface(from);
  }
  if (barsMoved)
    SDL_UpdateWindowSurface(window_);
  else
    SDL_UpdateWindowSurfaceRects(window_, &dst, 1);
}

void WindowFrontEnd::drawWithRenderer(const SDL_Rect& dst) {
  // A graphics card enlarges the picture for free; what it drew is gone after each present.
  if (!texture_ || shown_.width != textureWidth_ || shown_.height != textureHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 shown_.width, shown_.height);
    textureWidth_ = texture_ ? shown_.width : 0;
    textureHeight_ = texture_ ? shown_.height : 0;
    if (!texture_) return;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  ScalePicture(shown_.rgb.data(), shown_.width, shown_.height,
               {static_cast<std::uint32_t*>(pixels), pitch, shown_.width, shown_.height});
  SDL_UnlockTexture(texture_);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

void WindowFrontEnd::moveToPointer(int x, int y) {
  if (shown_.rgb.empty() || picture_.w <= 0 || picture_.h <= 0) return;
  // Window coordinates to the renderer's pixels (they differ on high-density screens).
  int windowW = 0, windowH = 0, outW = 0, outH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  outputSize(outW, outH);
  if (windowW <= 0 || windowH <= 0) return;
  double px = static_cast<double>(x) * outW / windowW - picture_.x;
  double py = static_cast<double>(y) * outH / windowH - picture_.y;
  int vx = std::clamp(static_cast<int>(px * shown_.width / picture_.w), 0, shown_.width - 1);
  int vy = std::clamp(static_cast<int>(py * shown_.height / picture_.h), 0, shown_.height - 1);
  toMachine(pc::MouseInput{pc::MouseInput::Kind::MoveTo, vx, vy, 0});
}

namespace {

constexpr const char* kCapturedStatus = "mouse captured, Ctrl+F10 releases it";

bool IsButton(const ScriptEvent& e) {
  return !e.isKey && (e.mouse.kind == pc::MouseInput::Kind::Press ||
                      e.mouse.kind == pc::MouseInput::Kind::Release);
}

}  // namespace

void WindowFrontEnd::toMachine(const KeyRow& row, KeyAction action) {
  ScriptEvent e;
  e.action = action;
  e.row = &row;
  e.key = {row.scan, 0};
  pending_.push_back(e);
}

void WindowFrontEnd::toMachine(const pc::MouseInput& mouse) {
  ScriptEvent e;
  e.isKey = false;
  e.mouse = mouse;
  pending_.push_back(e);
}

void WindowFrontEnd::letGo(const HeldKeys& keys) {
  toMachine(*keys.key, KeyAction::kUp);
  if (keys.modifier) toMachine(*keys.modifier, KeyAction::kUp);
}

void WindowFrontEnd::deliver() {
  while (!pending_.empty()) {
    const ScriptEvent& next = pending_.front();
    if (IsButton(next)) {
      if (buttonHandedAt_ == machine_->now()) {
        mayHoldEvents_ = true;  // the next look hands it on
        return;
      }
      buttonHandedAt_ = machine_->now();
    }
    input_->hand(next);
    pending_.pop_front();
  }
}

void WindowFrontEnd::setCaptured(bool captured, const char* why) {
  if (captured == captured_) return;
  mayHoldEvents_ = true;  // a grab asks the display server and waits for its answer
  if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0 && captured) {
    say(fmt::format("the mouse could not be captured: {}", SDL_GetError()));
    return;
  }
  captured_ = captured;
  mickeyX_ = mickeyY_ = 0;
  say(captured ? std::string(kCapturedStatus) : fmt::format("mouse released{}", why ? why : ""));
}

void WindowFrontEnd::setStatus(std::string status) {
  status_ = std::move(status);
  updateTitle();
}

void WindowFrontEnd::say(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", settings_.title.c_str(), message.c_str());
  setStatus(message);
}

void WindowFrontEnd::updateTitle() {
  std::string title = settings_.title;
  if (!status_.empty()) title += " - " + status_;
  // While captured, the way out stays in the title whatever else it says.
  if (captured_ && status_ != kCapturedStatus) title += std::string(" - ") + kCapturedStatus;
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowFrontEnd::handleKey(const SDL_KeyboardEvent& key) {
  const Uint16 mod = key.keysym.mod;
  const SDL_Scancode code = key.keysym.scancode;
  if (std::optional<Hotkey> hotkey = HotkeyFor(code, mod)) {
    switch (*hotkey) {
      case Hotkey::kEndRun:
        throw pc::MachineStop{kUserStopStatus};
      case Hotkey::kReleaseMouse:
        if (key.repeat) break;
        if (captured_)
          setCaptured(false);
        else
          say("the mouse is not captured");
        break;
      case Hotkey::kFullScreen: {
        if (key.repeat) break;
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
          say(fmt::format("full screen {} failed: {}", full ? "off" : "on", SDL_GetError()));
        else
          say(full ? "full screen off" : "full screen (Alt+Enter leaves it)");
        break;
      }
      case Hotkey::kFastForward:
        fastForwardHeld_ = true;
        break;
      default:
        if (!key.repeat) hotkeys_.push_back(*hotkey);
        break;
    }
    return;
  }
  // Down now, up with the key's release: held in the window, held in the machine. The host's
  // key repeat sends the make codes again, as a keyboard's typematic does.
  const KeyRow* row = KeyRowFor(code);
  if (!row) return;
  auto stroke = BiosKeyFor(*row, mod);
  if (!stroke) return;
  auto keys = HoldKeys(*stroke, row);
  if (!keys) return;
  if (keys->modifier) toMachine(*keys->modifier, KeyAction::kDown);
  toMachine(*keys->key, KeyAction::kDown);
  held_[code] = *keys;
}

void WindowFrontEnd::releaseHeldKeys() {
  for (const auto& [code, keys] : held_) letGo(keys);
  held_.clear();
}

void WindowFrontEnd::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      throw pc::MachineStop{kUserStopStatus};
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw pc::MachineStop{kUserStopStatus};
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
      // The release of a held key may go to another window.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        fastForwardHeld_ = false;
        releaseHeldKeys();
      }
      if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
        minimised_ = false;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        barsLost_ = true;
        present();
      }
      break;
    case SDL_KEYDOWN:
      handleKey(e.key);
      break;
    case SDL_KEYUP:
      if (e.key.keysym.scancode == kFastForwardKey) fastForwardHeld_ = false;
      if (auto it = held_.find(e.key.keysym.scancode); it != held_.end()) {
        letGo(it->second);
        held_.erase(it);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = e.button.button == SDL_BUTTON_LEFT     ? pc::MouseInput::kLeft
                   : e.button.button == SDL_BUTTON_RIGHT  ? pc::MouseInput::kRight
                   : e.button.button == SDL_BUTTON_MIDDLE ? pc::MouseInput::kMiddle
                                                          : -1;
      if (button < 0) break;
      bool press = e.type == SDL_MOUSEBUTTONDOWN;
      const unsigned bit = 1u << button;
      if (press && !captured_ && machine_->mouse().handlerInstalled()) {
        setCaptured(true);
        if (captured_) {
          // The click that takes the mouse is the host's: the arrow jumps to where it was, and
          // neither the press nor its release reaches the program.
          moveToPointer(e.button.x, e.button.y);
          hostButtons_ |= bit;
          break;
        }
      }
      if (!press && (hostButtons_ & bit)) {
        hostButtons_ &= ~bit;
        break;
      }
      pc::MouseInput in;
      in.kind = press ? pc::MouseInput::Kind::Press : pc::MouseInput::Kind::Release;
      in.button = button;
      toMachine(in);
      break;
    }
    case SDL_MOUSEMOTION: {
      if (!captured_) break;
      // One mickey per VGA pixel of host movement.
      mickeyX_ += e.motion.xrel / pixelScale();
      mickeyY_ += e.motion.yrel / pixelScale();
      auto dx = static_cast<int>(mickeyX_), dy = static_cast<int>(mickeyY_);
      if (dx == 0 && dy == 0) break;
      mickeyX_ -= dx;
      mickeyY_ -= dy;
      toMachine(pc::MouseInput{pc::MouseInput::Kind::MoveBy, dx, dy, 0});
      break;
    }
    default:
      break;
  }
}

bool WindowFrontEnd::holdsInput() const {
  return mayHoldEvents_ || !pending_.empty() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

std::vector<Hotkey> WindowFrontEnd::poll(int waitMs) {
  mayHoldEvents_ = false;
  // What waited for a later moment first, in its order.
  deliver();
  // A program that stopped listening to the mouse gives it back.
  if (captured_ && !machine_->mouse().handlerInstalled())
    setCaptured(false, ": the program no longer uses it");
  SDL_Event e;
  bool any = waitMs > 0 && SDL_WaitEventTimeout(&e, waitMs);
  if (any) handle(e);
  while (SDL_PollEvent(&e)) {
    handle(e);
    any = true;
  }
  deliver();
  // What handling them did (a grab, a new size) may have brought more.
  if (any) mayHoldEvents_ = true;
  if (minimised_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) minimised_ = false;
  return std::exchange(hotkeys_, {});
}

}  // namespace host
