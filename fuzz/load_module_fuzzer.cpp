// LoadModule on any compressed module file: result 0 with a record that holds together and
// gives every block back on FreeModule, result 2 with nothing left allocated, or the
// runtime's I/O error (file shorter than the length field) or out-of-memory error.
#include <cstdint>
#include <span>

#include "fuzz/dos_sandbox.h"
#include "fuzz/module_checks.h"
#include "music/module.h"
#include "runtime/heap.h"
#include "runtime/system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DosSandbox sandbox;
  sandbox.writeFile("MOD.CMP", std::span(data, size));
  const std::uint32_t heapAtStart = rt::MemAvail();
  ModuleRecord* module = nullptr;
  try {
    const std::uint8_t result = LoadModule("MOD.CMP", 0, module);
    fuzz::Require(result == 0 || result == 2, "LoadModule result is neither 0 nor 2");
    fuzz::Require((result == 0) == (module != nullptr), "Module written other than on success");
    if (module) {
      fuzz::CheckModule(*module);
      FreeModule(module);
    }
    fuzz::Require(rt::MemAvail() == heapAtStart, "heap not given back");
    fuzz::Require(sandbox.session().heap().blocksInUse() == 0, "blocks left allocated");
  } catch (const rt::HaltRequest& halt) {
    fuzz::Require(halt.code == 100 || halt.code == 203,
                  "the load ended the program with another error than 100 or 203");
  }
  return 0;
}
