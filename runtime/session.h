#pragma once
// Binds the language runtime to one emulated machine for one program run. The toolkit reaches
// the machine only through the runtime's calls, which act on the current session.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"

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

  static Session& Current();
  static bool Active();

  pc::Machine& machine() { return machine_; }
  Heap& heap() { return *heap_; }
  const SessionOptions& options() const { return options_; }

  // Static areas at fixed places below the heap, for data that hardware must find by its
  // physical address (a DMA buffer). Never freed during the session.
  std::uint8_t* allocateStatic(std::uint32_t size, std::uint32_t align);
  // Differs for every session of the process, so a library can tell whether a static area it
  // took belongs to the current session.
  std::uint64_t serial() const { return serial_; }

 private:
  pc::Machine& machine_;
  SessionOptions options_;
  std::unique_ptr<Heap> heap_;
  std::uint32_t staticNext_ = 0x01000;
  Session* previous_;
  std::uint64_t serial_;
};

// The current session's machine.
inline pc::Machine& Machine() {
  return Session::Current().machine();
}

}  // namespace rt
