#pragma once
// The DOS services a program of this toolkit uses through int 21h: reading files, console
// output, time and date. The DOS current directory is a host folder; DOS paths resolve inside
// it, case-insensitively (an exact spelling first; several others are no match), and can never
// leave it, not through "..", nor through a symbolic link. A name stands for a regular file only:
// a FIFO, a device or a socket in the folder is not found.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "pc/bios/bios_timer.h"
#include "pc/core/cpu.h"
#include "pc/core/memory.h"
#include "pc/core/registers.h"
#include "pc/core/unimplemented_accesses.h"

namespace pc {

namespace dos_error {
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInvalidAccess = 12;
}  // namespace dos_error

class Dos {
 public:
  // Where the text written to handles 1 and 2 goes (the host prints it).
  using ConsoleOutput = std::function<void(int handle, std::string_view text)>;

  // A function it does not provide fails with "invalid function" and goes to `unimplemented`.
  Dos(Cpu& cpu, Memory& memory, const BiosTimer& timer, ConsoleOutput consoleOutput,
      std::filesystem::path directory, UnimplementedAccesses& unimplemented);
  ~Dos();
  // Power-on: vector 21h taken, no file open.
  void reset();

  // The host file a DOS name stands for; nullopt with a DOS error code when there is none.
  std::optional<std::filesystem::path> resolve(const std::string& dosName,
                                               std::uint16_t* error) const;
  const std::filesystem::path& directory() const { return directory_; }

 private:
  void service(Registers& regs);
  void open(Registers& regs);
  void close(Registers& regs);
  void read(Registers& regs);
  void write(Registers& regs);
  void seek(Registers& regs);
  void fail(Registers& regs, std::uint16_t error);
  // Console output goes to the host and, through the video BIOS teletype, to the screen.
  void console(std::uint16_t handle, std::string_view text);
  std::string readAsciiz(std::uint16_t segment, std::uint16_t offset) const;

  Cpu& cpu_;
  UnimplementedAccesses& unimplemented_;
  Memory& memory_;
  const BiosTimer& timer_;
  ConsoleOutput consoleOutput_;
  std::filesystem::path directory_;
  std::map<std::uint16_t, std::FILE*> files_;
};

}  // namespace pc
