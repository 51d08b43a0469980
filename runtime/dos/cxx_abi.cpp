// What compiled C++ and the C++ library's headers call besides the heap: the ABI's hooks for
// static objects and pure virtual calls, and the library's error paths, which here end the
// program with a run-time error (there are no exceptions to throw).
#include <cstddef>
#include <cstdint>

#include "runtime/system.h"

extern "C" {

void* __dso_handle = nullptr;

// Static destructors are not run: the program ends with its exit chain, as the runtime's
// programs do, and DOS takes its memory back.
int __cxa_atexit(void (*)(void*), void*, void*) {
  return 0;
}

// One thread: a guard is a flag.
int __cxa_guard_acquire(std::uint64_t* guard) {
  return *reinterpret_cast<std::uint8_t*>(guard) == 0;
}
void __cxa_guard_release(std::uint64_t* guard) {
  *reinterpret_cast<std::uint8_t*>(guard) = 1;
}
void __cxa_guard_abort(std::uint64_t*) {}

// A call of a pure virtual function: the runtime's "abstract method" error.
void __cxa_pure_virtual() {
  rt::RunError(211);
}

void abort() {
  rt::RunError(217);
}

}  // extern "C"

// The library's exits for what would throw: an unhandled exception, error 217.
namespace std {
void __throw_bad_alloc() {
  rt::RunError(203);
}
void __throw_bad_array_new_length() {
  rt::RunError(203);
}
void __throw_length_error(const char*) {
  rt::RunError(217);
}
void __throw_out_of_range(const char*) {
  rt::RunError(217);
}
void __throw_out_of_range_fmt(const char*, ...) {
  rt::RunError(217);
}
void __throw_logic_error(const char*) {
  rt::RunError(217);
}
void __throw_invalid_argument(const char*) {
  rt::RunError(217);
}
void __throw_bad_function_call() {
  rt::RunError(217);
}
}  // namespace std
