#pragma once
// An emulated PC for one fuzz input: a machine without mouse, and without sound cards unless
// asked for (then both, at their default places), whose DOS current directory is a private
// host folder, and a fresh runtime session. Building a machine costs
// more than most inputs, so one is kept per process and reset to its power-on state before
// each input (memory, open DOS files, vectors), with the runtime's errors and file state
// cleared, so that no input changes what the next one does.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "pc/machine.h"
#include "runtime/session.h"

namespace fuzz {

class DosSandbox {
 public:
  enum class Cards { kNone, kBoth };
  explicit DosSandbox(Cards cards = Cards::kNone);
  ~DosSandbox();
  DosSandbox(const DosSandbox&) = delete;
  DosSandbox& operator=(const DosSandbox&) = delete;

  // Writes `bytes` as the DOS file `name` of the sandbox's folder.
  void writeFile(const std::string& name, std::span<const std::uint8_t> bytes) const;
  rt::Session& session() { return *session_; }
  pc::Machine& machine() { return machine_; }

 private:
  static const std::filesystem::path& Folder();
  static pc::Machine& SharedMachine(Cards cards);
  pc::Machine& machine_;
  std::unique_ptr<rt::Session> session_;
};

// Stops the fuzzer with a crash report when a property does not hold.
void Require(bool condition, const char* what);

}  // namespace fuzz
