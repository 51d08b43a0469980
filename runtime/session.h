#pragma once
// Binds the language runtime to one emulated machine for one program run. The toolkit reaches
// the machine only through the runtime's calls, which act on the current session. (On DOS the
// program's run is the only session: runtime/dos/session.h.)
#if defined(TOOLKIT_DOS)
#include "runtime/dos/session.h"
#else
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace rt {

class Heap;

struct SessionOptions {
  std::string programName = "PROGRAM";
  std::vector<std::string> params;  // the DOS command line, split into words
  // The heap arena in emulated memory [heapStart, heapEnd).
  std::uint32_t heapStart = 0x10000;
  std::uint32_t heapEnd = 0xA0000;
};

class Session {
 public:
  Session(pc::Machine& machine, SessionOptions options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  static Session& Current() {
    if (!current_) NoSession();
    return *current_;
  }
  static bool Active();

  pc::Machine& machine() { return machine_; }

  Heap& heap() { return *heap_; }
  const SessionOptions& options() const { return options_; }

  // Static areas at fixed places below the heap, for data that hardware must find by its
  // physical address (a DMA buffer). Never freed during the session.
  std::uint8_t* allocateStatic(std::uint32_t size, std::uint32_t align);
  // The static area a library names by `owner` (any address of its own): taken the first time
  // it is asked for in this session, the same area after that.
  std::uint8_t* staticArea(const void* owner, std::uint32_t size, std::uint32_t align);

 private:
  pc::Machine& machine_;
  SessionOptions options_;
  std::unique_ptr<Heap> heap_;
  std::uint32_t staticNext_ = 0x01000;
  Session* previous_;
  [[noreturn]] static void NoSession();
  static inline Session* current_ = nullptr;
  std::map<const void*, std::uint8_t*> staticAreas_;
};

// The current session's machine.
inline pc::Machine& Machine() {
  return Session::Current().machine();
}

}  // namespace rt
#endif
