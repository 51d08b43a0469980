// The SDL functions the host calls, loaded from the library the first time one is called.
// Linking SDL loads it and the forty libraries it needs (X, Wayland, sound servers) at every
// start, some 15 ms of processor time; most runs are headless and never open a window or a
// sound device, and rendering a minute of music takes less than that. Each function here has
// the signature of SDL's own declaration (a mismatch does not compile) and calls SDL's through a
// pointer found once. Until the library is loaded, SDL_InitSubSystem fails and SDL_GetError
// says why; the rest are called only after it succeeded, but still fail safely.
#include "host/frontends/sdl_on_demand.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

struct Library {
  void* handle = nullptr;
  std::string error;
};

const Library& Sdl() {
  static Library library;
  static std::once_flag once;
  std::call_once(once, [] {
    library.handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) {
      const char* why = ::dlerror();
      library.error = why ? why : "libSDL2-2.0.so.0 could not be loaded";
    }
  });
  return library;
}

void* Symbol(const char* name) {
  const Library& library = Sdl();
  return library.handle ? ::dlsym(library.handle, name) : nullptr;
}

}  // namespace

bool host::LoadSdl(std::string& error) {
  if (Sdl().handle) return true;
  error = Sdl().error;
  return false;
}

// Defines NAME with SDL's signature PARAMS, forwarding ARGS; without the library it returns
// OTHERWISE (nothing for a void function).
#define SDL_ON_DEMAND(RESULT, NAME, PARAMS, ARGS, OTHERWISE)                       \
  extern "C" RESULT SDLCALL NAME PARAMS {                                          \
    static const auto function = reinterpret_cast<decltype(&NAME)>(Symbol(#NAME)); \
    if (!function) return OTHERWISE;                                               \
    return function ARGS;                                                          \
  }

extern "C" const char* SDLCALL SDL_GetError(void) {
  static const auto function = reinterpret_cast<decltype(&SDL_GetError)>(Symbol("SDL_GetError"));
  return function ? function() : Sdl().error.c_str();
}

SDL_ON_DEMAND(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
SDL_ON_DEMAND(void, SDL_QuitSubSystem, (Uint32 flags), (flags), )
SDL_ON_DEMAND(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value),
              SDL_FALSE)
SDL_ON_DEMAND(const char*, SDL_GetHint, (const char* name), (name), nullptr)
SDL_ON_DEMAND(void, SDL_Delay, (Uint32 ms), (ms), )
SDL_ON_DEMAND(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
SDL_ON_DEMAND(SDL_bool, SDL_HasEvents, (Uint32 minType, Uint32 maxType), (minType, maxType),
              SDL_FALSE)
SDL_ON_DEMAND(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)

// Video.
SDL_ON_DEMAND(int, SDL_GetNumVideoDrivers, (void), (), 0)
SDL_ON_DEMAND(const char*, SDL_GetVideoDriver, (int index), (index), nullptr)
SDL_ON_DEMAND(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
              (displayIndex, rect), -1)
SDL_ON_DEMAND(SDL_Window*, SDL_CreateWindow,
              (const char* title, int x, int y, int w, int h, Uint32 flags),
              (title, x, y, w, h, flags), nullptr)
SDL_ON_DEMAND(void, SDL_DestroyWindow, (SDL_Window * window), (window), )
SDL_ON_DEMAND(void, SDL_ShowWindow, (SDL_Window * window), (window), )
SDL_ON_DEMAND(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)
SDL_ON_DEMAND(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h), )
SDL_ON_DEMAND(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title), )
SDL_ON_DEMAND(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags),
              -1)
SDL_ON_DEMAND(int, SDL_SetRelativeMouseMode, (SDL_bool enabled), (enabled), -1)
SDL_ON_DEMAND(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info),
              (window, info), SDL_FALSE)
SDL_ON_DEMAND(void*, SDL_GL_GetProcAddress, (const char* proc), (proc), nullptr)

// Rendering.
SDL_ON_DEMAND(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),
              (window, index, flags), nullptr)
SDL_ON_DEMAND(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), )
SDL_ON_DEMAND(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info),
              (renderer, info), -1)
SDL_ON_DEMAND(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h),
              (renderer, w, h), -1)
SDL_ON_DEMAND(int, SDL_SetRenderDrawColor,
              (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a),
              -1)
SDL_ON_DEMAND(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
SDL_ON_DEMAND(int, SDL_RenderCopy,
              (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
               const SDL_Rect* dstrect),
              (renderer, texture, srcrect, dstrect), -1)
SDL_ON_DEMAND(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), )
SDL_ON_DEMAND(SDL_Texture*, SDL_CreateTexture,
              (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
              (renderer, format, access, w, h), nullptr)
SDL_ON_DEMAND(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), )
SDL_ON_DEMAND(int, SDL_LockTexture,
              (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),
              (texture, rect, pixels, pitch), -1)
SDL_ON_DEMAND(void, SDL_UnlockTexture, (SDL_Texture * texture), (texture), )

// Drawing into the window's own pixels, where there is no graphics card.
SDL_ON_DEMAND(void, SDL_GetWindowSizeInPixels, (SDL_Window * window, int* w, int* h),
              (window, w, h), )
SDL_ON_DEMAND(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)
SDL_ON_DEMAND(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window), -1)
SDL_ON_DEMAND(int, SDL_UpdateWindowSurfaceRects,
              (SDL_Window * window, const SDL_Rect* rects, int numrects), (window, rects, numrects),
              -1)
SDL_ON_DEMAND(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
              (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
              (pixels, width, height, depth, pitch, format), nullptr)
SDL_ON_DEMAND(void, SDL_FreeSurface, (SDL_Surface * surface), (surface), )
SDL_ON_DEMAND(int, SDL_LockSurface, (SDL_Surface * surface), (surface), -1)
SDL_ON_DEMAND(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface), )
SDL_ON_DEMAND(Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b),
              (format, r, g, b), 0)
SDL_ON_DEMAND(int, SDL_FillRect, (SDL_Surface * dst, const SDL_Rect* rect, Uint32 color),
              (dst, rect, color), -1)
SDL_ON_DEMAND(int, SDL_UpperBlitScaled,
              (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),
              (src, srcrect, dst, dstrect), -1)

// Sound.
SDL_ON_DEMAND(SDL_AudioDeviceID, SDL_OpenAudioDevice,
              (const char* device, int iscapture, const SDL_AudioSpec* desired,
               SDL_AudioSpec* obtained, int allowed_changes),
              (device, iscapture, desired, obtained, allowed_changes), 0)
SDL_ON_DEMAND(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), )
SDL_ON_DEMAND(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on), )
SDL_ON_DEMAND(int, SDL_QueueAudio, (SDL_AudioDeviceID dev, const void* data, Uint32 len),
              (dev, data, len), -1)
SDL_ON_DEMAND(Uint32, SDL_GetQueuedAudioSize, (SDL_AudioDeviceID dev), (dev), 0)
SDL_ON_DEMAND(void, SDL_ClearQueuedAudio, (SDL_AudioDeviceID dev), (dev), )
