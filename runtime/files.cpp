/*
 * Reads files in fixed-size records by loading registers and raising interrupt 21h. Reset opens
 * the file and fixes the record size that the later calls multiply or divide by, so it must come
 * before them. Every DOS failure arrives as the carry flag with the code in AX and ends in Fail,
 * which either stops the program or leaves a pending code that blocks later file calls. File
 * names, and data bound for memory DOS cannot reach, pass through one shared bounce buffer.
 */
#include "runtime/files.h"

#include <algorithm>
#include <cstring>

#include "runtime/cpu.h"
#include "runtime/session.h"
#include "runtime/system.h"

namespace rt {

namespace {

// Both variables are global, not per file: a pending error from one file blocks calls on all the
// others.
bool g_checking = true;
int g_ioResult = 0;

constexpr std::uint32_t kBounceSize = 2048;

// Records a failure: a run-time error with checking on, the pending result otherwise.
void Fail(int code, const Where& where) {
  // RunError does not return, so the store below is reached only with checking off.
  if (g_checking) RunError(code, where);
  g_ioResult = code;
}

// A failed call earlier leaves later calls without effect until IOResult is read.
bool Blocked() {
  return !g_checking && g_ioResult != 0;
}

std::uint8_t* Bounce() {
  // Only the address of kOwner matters: it is the key under which the session keeps this area.
  // Each call yields the same buffer, so its contents last only until the next use.
  static const char kOwner = 0;
  return Session::Current().staticArea(&kOwner, kBounceSize, 16);
}

// DOS read into `dest`, through a bounce buffer when `dest` is not in emulated memory.
bool DosRead(std::uint16_t handle, std::uint8_t* dest, std::uint32_t bytes, std::uint32_t& got,
             int& error) {
  got = 0;
  while (got < bytes) {
    bool direct = DosReachable(dest);
    // The chunk must fit the 16-bit CX. Through the bounce buffer, 5000 bytes go as 2048, 2048 and
    // 904.
    std::uint32_t chunk = std::min<std::uint32_t>(bytes - got, direct ? 0xFFF0u : kBounceSize);
    std::uint8_t* target = direct ? dest + got : Bounce();
    SegOff so = SegOfs(target);
    Registers r;
    r.setAh(0x3F);
    r.bx = handle;
    r.cx = static_cast<std::uint16_t>(chunk);
    r.ds = so.segment;
    r.dx = so.offset;
    Intr(0x21, r);
    if (r.carry) {
      error = r.ax;
      return false;
    }
    if (target != dest + got) std::memcpy(dest + got, target, r.ax);
    got += r.ax;
    // A short read means the end of the file. That is still success here; the caller compares
    // `got` with what it wanted.
    if (r.ax < chunk) break;
  }
  return true;
}

// Origin 0 counts from the start, 1 from the current position, 2 from the end. The offset is split
// over CX:DX, so 70000 (0x11170) goes as 1 and 0x1170; the new position returns in DX:AX.
bool DosSeek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset, std::uint32_t& pos,
             int& error) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4200 | origin);
  r.bx = handle;
  r.cx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16);
  r.dx = static_cast<std::uint16_t>(offset);
  Intr(0x21, r);
  if (r.carry) {
    error = r.ax;
    return false;
  }
  pos = (std::uint32_t{r.dx} << 16) | r.ax;
  return true;
}

}  // namespace

void ResetFileState() {
  g_checking = true;
  g_ioResult = 0;
}

// Switching leaves a pending code in place: it is ignored while checking is on and blocks again
// once checking is off.
void SetIOChecking(bool on) {
  g_checking = on;
}
bool IOChecking() {
  return g_checking;
}

int IOResult() {
  int r = g_ioResult;
  g_ioResult = 0;
  return r;
}

// Makes no DOS call, so a bad name shows up only at Reset.
void Assign(File& f, std::string_view name) {
  f = File{};
  f.name = std::string(name);
}

void Reset(File& f, std::uint16_t recordSize, Where where) {
  if (Blocked()) return;
  if (f.open) Close(f, where);
  // At most 79 characters plus the terminating zero, well within the bounce buffer.
  if (f.name.size() > 79) return Fail(io_error::kFileNotFound, where);
  std::uint8_t* name = Bounce();
  std::memcpy(name, f.name.data(), f.name.size());
  name[f.name.size()] = 0;
  SegOff so = SegOfs(name);
  Registers r;
  r.ax = 0x3D00;
  r.ds = so.segment;
  r.dx = so.offset;
  Intr(0x21, r);
  if (r.carry) return Fail(r.ax, where);
  f.handle = r.ax;
  // Zero falls back to 128, which also keeps the divisions by recordSize valid.
  f.recordSize = recordSize ? recordSize : 128;
  f.open = true;
}

void Close(File& f, Where where) {
  if (Blocked()) return;
  if (!f.open) return Fail(io_error::kFileNotOpen, where);
  Registers r;
  r.setAh(0x3E);
  r.bx = f.handle;
  Intr(0x21, r);
  // Cleared before the carry is checked, so a failed close does not leave the handle in use.
  f.open = false;
  if (r.carry) Fail(r.ax, where);
}

void Seek(File& f, std::uint32_t record, Where where) {
  if (Blocked()) return;
  if (!f.open) return Fail(io_error::kFileNotOpen, where);
  std::uint32_t pos = 0;
  int error = 0;
  if (!DosSeek(f.handle, 0, static_cast<std::int32_t>(record * f.recordSize), pos, error))
    Fail(error, where);
}

std::uint32_t FilePos(File& f, Where where) {
  if (Blocked()) return 0;
  if (!f.open) {
    Fail(io_error::kFileNotOpen, where);
    return 0;
  }
  std::uint32_t pos = 0;
  int error = 0;
  // Moving by 0 from the current position changes nothing and reports where the file stands.
  if (!DosSeek(f.handle, 1, 0, pos, error)) Fail(error, where);
  return pos / f.recordSize;
}

std::uint32_t FileSize(File& f, Where where) {
  if (Blocked()) return 0;
  if (!f.open) {
    Fail(io_error::kFileNotOpen, where);
    return 0;
  }
  std::uint32_t here = 0, end = 0;
  int error = 0;
  // Notes the position, goes to the end for the size, then returns, so the next read carries on
  // where it was.
  if (!DosSeek(f.handle, 1, 0, here, error) || !DosSeek(f.handle, 2, 0, end, error) ||
      !DosSeek(f.handle, 0, static_cast<std::int32_t>(here), here, error)) {
    Fail(error, where);
    return 0;
  }
  // Whole records only: 1000 bytes in records of 128 give 7.
  return end / f.recordSize;
}

static void ReadRecords(File& f, void* buffer, std::uint16_t count, std::uint16_t* result,
                        const Where& where) {
  // Set before any early return, so the caller sees 0 records after a failure.
  if (result) *result = 0;
  if (Blocked()) return;
  if (!f.open) return Fail(io_error::kFileNotOpen, where);
  std::uint32_t bytes = std::uint32_t{count} * f.recordSize;
  std::uint32_t got = 0;
  int error = 0;
  if (!DosRead(f.handle, static_cast<std::uint8_t*>(buffer), bytes, got, error))
    return Fail(error, where);
  // A trailing part of a record reaches the buffer but is not counted: 300 bytes at 128 make 2
  // records.
  std::uint16_t records = static_cast<std::uint16_t>(got / f.recordSize);
  if (result) {
    *result = records;
  } else if (records < count) {
    Fail(io_error::kReadPastEnd, where);
  }
}

void BlockRead(File& f, void* buffer, std::uint16_t count, Where where) {
  ReadRecords(f, buffer, count, nullptr, where);
}

void BlockRead(File& f, void* buffer, std::uint16_t count, std::uint16_t& result, Where where) {
  ReadRecords(f, buffer, count, &result, where);
}

}  // namespace rt
