#include "fuzz/dos_sandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "runtime/files.h"
#include "runtime/system.h"

namespace fuzz {

namespace {

// DOS file handles that files get (0-4 are the standard devices), and how many may be open.
constexpr std::uint16_t kFirstFileHandle = 5;
constexpr std::uint16_t kMaxOpenFiles = 15;

// The folder goes when the process ends normally; a crash leaves it in the temp folder.
struct FolderOwner {
  std::filesystem::path path;
  FolderOwner() {
    // Memory-backed when the host has it: the file is rewritten for every input.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "toolkit-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = pattern;
  }
  ~FolderOwner() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::filesystem::path& DosSandbox::Folder() {
  static const FolderOwner owner;
  return owner.path;
}

pc::Machine& DosSandbox::SharedMachine() {
  static pc::Machine machine(pc::MachineConfig{
      .dosDirectory = Folder().string(),
      .mouse = false,
      .sound = pc::SoundConfig{.wavetablePort = std::nullopt, .dmaCard = std::nullopt}});
  return machine;
}

DosSandbox::DosSandbox() {
  pc::Machine& machine = SharedMachine();
  const rt::SessionOptions options;
  std::memset(machine.memory().at(options.heapStart), 0, options.heapEnd - options.heapStart);
  session_ = std::make_unique<rt::Session>(machine, options);
  rt::ResetFileState();
  rt::ClearPendingError();
}

DosSandbox::~DosSandbox() {
  // A run-time error may have left the loader's file open: close every DOS file handle.
  pc::Machine& machine = SharedMachine();
  for (std::uint16_t handle = kFirstFileHandle; handle < kFirstFileHandle + kMaxOpenFiles;
       ++handle) {
    pc::Registers regs;
    regs.ax = 0x3E00;
    regs.bx = handle;
    machine.interrupt(0x21, regs);
  }
  rt::ClearPendingError();
  rt::ResetFileState();
  session_.reset();
}

void DosSandbox::writeFile(const std::string& name, std::span<const std::uint8_t> bytes) const {
  std::ofstream out(Folder() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  Require(out.good(), "the sandbox file could not be written");
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
