#pragma once
// Files opened for reading with fixed-size records, through DOS. With I/O checking on (the
// default) an error ends the program with its run-time error; with it off the error waits in
// IOResult and further file calls do nothing until it has been read.
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace rt {

namespace io_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kReadPastEnd = 100;
inline constexpr int kFileNotOpen = 103;
}  // namespace io_error

struct File {
  std::string name;
  std::uint16_t handle = 0;
  std::uint16_t recordSize = 128;
  bool open = false;
};

using Where = std::source_location;

void SetIOChecking(bool on);
void ResetFileState();
bool IOChecking();
// The code of the last failed file call, cleared by reading it.
int IOResult();

void Assign(File& f, std::string_view name);
void Reset(File& f, std::uint16_t recordSize = 128, Where where = Where::current());
void Close(File& f, Where where = Where::current());
void Seek(File& f, std::uint32_t record, Where where = Where::current());
std::uint32_t FileSize(File& f, Where where = Where::current());
std::uint32_t FilePos(File& f, Where where = Where::current());
// Reads `count` records; fewer is error 100.
void BlockRead(File& f, void* buffer, std::uint16_t count, Where where = Where::current());
// Reads up to `count` records and says how many came.
void BlockRead(File& f, void* buffer, std::uint16_t count, std::uint16_t& result,
               Where where = Where::current());

}  // namespace rt
