#include "fuzz/dos_sandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "runtime/files.h"
#include "runtime/system.h"

namespace fuzz {

namespace {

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

pc::Machine& DosSandbox::SharedMachine(Cards cards) {
  if (cards == Cards::kBoth) {
    static pc::Machine withCards(
        pc::MachineConfig{.dosDirectory = Folder().string(), .mouse = false});
    return withCards;
  }
  static pc::Machine machine(pc::MachineConfig{
      .dosDirectory = Folder().string(),
      .mouse = false,
      .sound = pc::SoundConfig{.wavetablePort = std::nullopt, .dmaCard = std::nullopt}});
  return machine;
}

DosSandbox::DosSandbox(Cards cards) : machine_(SharedMachine(cards)) {
  // Power-on: memory, DOS files a run-time error left open and vectors are as at the start.
  machine_.reset();
  session_ = std::make_unique<rt::Session>(machine_, rt::SessionOptions{});
  rt::ResetFileState();
  rt::ClearPendingError();
}

DosSandbox::~DosSandbox() {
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
