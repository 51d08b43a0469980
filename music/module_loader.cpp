#include <cstring>
#include <new>

#include "dcl/explode.h"
#include "music/module.h"
#include "music/module_stream.h"
#include "runtime/cpu.h"
#include "runtime/files.h"
#include "runtime/heap.h"

namespace {

constexpr std::uint32_t kWorkAreaBytes = 16384;
constexpr std::uint32_t kStackSaveBytes = 4096;
constexpr std::uintptr_t kWorkAlign = alignof(dcl::ExplodeWork);
static_assert(sizeof(dcl::ExplodeWork) + kWorkAlign - 1 <= kWorkAreaBytes);

rt::File g_file;
std::uint32_t g_compressedLength = 0;  // L
std::uint32_t g_compressedRead = 0;
module_stream::ParseTask g_parser;
bool g_parserFinished = false;

// Reads from the file straight into the decompressor's buffer, never beyond L. A failing read is
// an I/O error of the runtime, as for any other read of an open file.
std::uint16_t InputRoutine(std::uint8_t* buffer, std::uint16_t wanted) {
  if (g_compressedRead >= g_compressedLength) return 0;
  std::uint16_t got = 0;
  rt::BlockRead(g_file, buffer, wanted, got);
  if (g_compressedRead + got > g_compressedLength) {
    got = static_cast<std::uint16_t>(g_compressedLength - g_compressedRead);
  }
  g_compressedRead += got;
  return got;
}

// Feeds the parser block by block; once it is done, later output is not part of the module.
void OutputRoutine(const std::uint8_t* block, std::uint16_t count) {
  if (g_parserFinished) return;
  module_stream::Feed(block, count);
  if (!g_parser.started()) g_parser = ParseModule();
  if (g_parser.done()) {
    g_parserFinished = true;
    g_compressedRead = g_compressedLength;
  }
}

// Drops the parser whatever way LoadModule is left (a run-time error unwinds through it).
struct ParserScope {
  ~ParserScope() {
    g_parser.reset();
    module_stream::SetFrameArea(nullptr, 0);
  }
};

bool OpenForReading(std::string_view name) {
  bool checking = rt::IOChecking();
  rt::SetIOChecking(false);
  rt::Assign(g_file, name);
  rt::Reset(g_file, 1);
  int error = rt::IOResult();
  rt::SetIOChecking(checking);
  return error == 0;
}

}  // namespace

void MusicInit() {}

void FreeModuleBlocks(const ModuleRecord& m) {
  for (std::uint8_t* pattern : m.Patterns) {
    if (!pattern) break;
    rt::FreeMem(pattern, m.Channels * 256u);
  }
  for (int i = 0; i < 31; ++i)
    if (std::uint8_t* data = SampleData(m, i)) rt::FreeMem(data, m.SampleLength[i]);
}

std::uint8_t* SampleData(const ModuleRecord& module, int index) {
  if (module.SampleSeg[index] == 0 || module.SampleLength[index] == 0) return nullptr;
  return rt::FarPtr(module.SampleSeg[index], module.SampleOfs[index]);
}

std::uint8_t LoadModule(std::string_view FileName, std::uint32_t Offset, ModuleRecord*& Module) {
  if (!OpenForReading(FileName)) return 1;
  ModuleParsed = 0;
  std::uint8_t* workArea = rt::GetMem(kWorkAreaBytes);
  std::uint8_t* stackSave = rt::GetMem(kStackSaveBytes);

  rt::Seek(g_file, Offset);
  std::uint8_t length[4];
  rt::BlockRead(g_file, length, 4);
  g_compressedLength = std::uint32_t{length[0]} | (std::uint32_t{length[1]} << 8) |
                       (std::uint32_t{length[2]} << 16) | (std::uint32_t{length[3]} << 24);
  g_compressedRead = 0;
  g_parserFinished = false;
  {
    ParserScope scope;
    module_stream::ResetStream();
    module_stream::SetFrameArea(stackSave, kStackSaveBytes);
    auto aligned =
        (reinterpret_cast<std::uintptr_t>(workArea) + kWorkAlign - 1) & ~(kWorkAlign - 1);
    auto* work = new (reinterpret_cast<void*>(aligned)) dcl::ExplodeWork;
    dcl::Explode(InputRoutine, OutputRoutine, *work);
  }
  // A stream that ended early leaves blocks behind; they are given back here.
  if (!ModuleParsed) FreeModuleBlocks(LoadingModule);

  rt::FreeMem(stackSave, kStackSaveBytes);
  rt::FreeMem(workArea, kWorkAreaBytes);
  rt::Close(g_file);

  if (!ModuleParsed) return 2;
  auto* record = reinterpret_cast<ModuleRecord*>(rt::GetMem(sizeof(ModuleRecord)));
  std::memcpy(static_cast<void*>(record), &LoadingModule, sizeof(ModuleRecord));
  Module = record;
  return 0;
}

void FreeModule(ModuleRecord*& Module) {
  if (!Module) return;
  FreeModuleBlocks(*Module);
  rt::FreeMem(Module, sizeof(ModuleRecord));
  Module = nullptr;
}
