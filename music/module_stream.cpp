/*
 * Joins a decompressor that pushes blocks to a parser that pulls byte counts. One pending read and
 * one current block, both file-level state, meet in TakeFromBlock, which runs from await_ready
 * when the parser asks and from Feed when a block arrives. SetFrameArea has to come before the
 * parser is created, because its frame is placed in that area.
 */
#include "music/module_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "runtime/system.h"

namespace module_stream {

namespace {

std::uint8_t* g_frameArea = nullptr;
std::size_t g_frameAreaSize = 0;
bool g_frameAreaUsed = false;

const std::uint8_t* g_block = nullptr;
std::uint16_t g_left = 0;
std::uint8_t* g_pendingDest = nullptr;
std::uint32_t g_pendingCount = 0;
std::coroutine_handle<> g_parser;
std::uint32_t g_suspensions = 0;

// Copies what the current block can give towards the pending read.
void TakeFromBlock() {
  // With 1084 bytes wanted and 1000 in the block, 1000 are copied and 84 stay pending for the next
  // block.
  auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(g_pendingCount, g_left));
  if (n) std::memcpy(g_pendingDest, g_block, n);
  g_block += n;
  g_left = static_cast<std::uint16_t>(g_left - n);
  g_pendingDest += n;
  g_pendingCount -= n;
}

}  // namespace

void* ParseTask::promise_type::operator new(std::size_t size) {
  // The parser's frame must fit the stack-save area, as its stack did.
  constexpr std::uintptr_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  auto at = (reinterpret_cast<std::uintptr_t>(g_frameArea) + kAlign - 1) & ~(kAlign - 1);
  std::size_t pad = at - reinterpret_cast<std::uintptr_t>(g_frameArea);
  // The area holds one frame at a time, and the alignment padding counts against its size.
  if (!g_frameArea || g_frameAreaUsed || size + pad > g_frameAreaSize) rt::RunError(203);
  g_frameAreaUsed = true;
  return reinterpret_cast<void*>(at);
}

void ParseTask::promise_type::operator delete(void*, std::size_t) {
  g_frameAreaUsed = false;
}

ParseTask& ParseTask::operator=(ParseTask&& other) noexcept {
  if (this != &other) {
    reset();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

void ParseTask::reset() {
  if (handle_) {
    // Otherwise a later Feed would resume a destroyed frame.
    if (g_parser == handle_) g_parser = {};
    handle_.destroy();
    handle_ = {};
  }
}

void SetFrameArea(std::uint8_t* area, std::size_t size) {
  g_frameArea = area;
  g_frameAreaSize = size;
  g_frameAreaUsed = false;
}

bool StreamReadAwaiter::await_ready() {
  g_pendingDest = dest;
  g_pendingCount = count;
  TakeFromBlock();
  return g_pendingCount == 0;
}

void StreamReadAwaiter::await_suspend(std::coroutine_handle<> parser) {
  g_parser = parser;
  ++g_suspensions;
}

void Feed(const std::uint8_t* block, std::uint16_t count) {
  g_block = block;
  g_left = count;
  // With no parser waiting the block is just kept; a parser started afterwards reads from it at
  // once.
  if (!g_parser || g_pendingCount == 0) return;
  TakeFromBlock();
  if (g_pendingCount != 0) {
    ++g_suspensions;  // this block ran dry too
  } else {
    // The handle is cleared before resuming because the parser may suspend again inside resume and
    // store itself in g_parser; clearing it afterwards would lose that.
    std::coroutine_handle<> parser = std::exchange(g_parser, {});
    parser.resume();
  }
}

void ResetStream() {
  g_block = nullptr;
  g_left = 0;
  g_pendingDest = nullptr;
  g_pendingCount = 0;
  g_parser = {};
  g_suspensions = 0;
}

std::uint32_t Suspensions() {
  return g_suspensions;
}

}  // namespace module_stream

module_stream::StreamReadAwaiter StreamRead(void* Dest, std::uint32_t Count) {
  return {static_cast<std::uint8_t*>(Dest), Count};
}
