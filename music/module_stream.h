#pragma once
// The parser's side of loading: ParseModule is a coroutine that pulls bytes with StreamRead,
// while the decompressor pushes its output in blocks. When a block runs dry StreamRead
// suspends the parser; the next block resumes it where it stopped. The coroutine frame lives in
// the loader's 4096-byte stack-save area.
#include <coroutine>
#include <cstddef>
#include <cstdint>

#include "music/module.h"

namespace module_stream {

class ParseTask {
 public:
  struct promise_type {
    ParseTask get_return_object() {
      return ParseTask(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // A halt in the parser ends the program; where it is an exception (the emulated
    // backend), it goes on to the runtime's entry point.
    void unhandled_exception() {
#if defined(__cpp_exceptions)
      throw;
#endif
    }
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size);
  };

  ParseTask() = default;
  explicit ParseTask(std::coroutine_handle<promise_type> h) : handle_(h) {}
  ParseTask(ParseTask&& other) noexcept : handle_(other.handle_) {
    other.handle_ = {};
  }
  ParseTask& operator=(ParseTask&& other) noexcept;
  ParseTask(const ParseTask&) = delete;
  ParseTask& operator=(const ParseTask&) = delete;
  ~ParseTask() {
    reset();
  }

  bool started() const {
    return bool(handle_);
  }
  bool done() const {
    return handle_ && handle_.done();
  }
  // Drops the parser, suspended or finished.
  void reset();

 private:
  std::coroutine_handle<promise_type> handle_;
};

// Where coroutine frames go while a module loads: the stack-save area.
void SetFrameArea(std::uint8_t* area, std::size_t size);

// The awaitable of StreamRead: done at once when the current block holds the bytes.
struct StreamReadAwaiter {
  std::uint8_t* dest;
  std::uint32_t count;
  bool await_ready();
  void await_suspend(std::coroutine_handle<> parser);
  void await_resume() const noexcept {}
};

// The output routine's side: a new block of `count` bytes; resumes a waiting parser. Bytes
// that no read asks for are dropped.
void Feed(const std::uint8_t* block, std::uint16_t count);
// Forgets the current block and any read in progress.
void ResetStream();
// How often the parser has been suspended since ResetStream (once per block it waits for).
std::uint32_t Suspensions();

}  // namespace module_stream

// Copies `Count` bytes of the expanded module to `Dest`, suspending the parser across blocks.
module_stream::StreamReadAwaiter StreamRead(void* Dest, std::uint32_t Count);
// Fills the loading record from the expanded stream; sets ModuleParsed when it gets through.
module_stream::ParseTask ParseModule();
// The record ParseModule fills.
extern ModuleRecord LoadingModule;
// Gives back the pattern and sample blocks a parse of `m` allocated, finished or not.
void FreeModuleBlocks(const ModuleRecord& m);
