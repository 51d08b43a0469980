/*
 * Runs other DCL libraries over memory buffers through one common shape. Each wrapper sets up an
 * Io with its input and output and passes its address as the library's opaque parameter; the
 * callbacks cast it back and forward to Io's read and write. A wrapper whose library is not built
 * in still links, and gives code -1 or empty output.
 */
#include "peers.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if DCL_HAVE_STORM
// StormLib ships pklib's entry points in libstorm but does not declare them in StormLib.h.
extern "C" {
// Declared by hand, so these must match the library's definitions: with C linkage the linker does
// not check parameter types.
unsigned int explode(unsigned int (*readBuf)(char* buf, unsigned int* size, void* param),
                     void (*writeBuf)(char* buf, unsigned int* size, void* param), char* workBuf,
                     void* param);
unsigned int implode(unsigned int (*readBuf)(char* buf, unsigned int* size, void* param),
                     void (*writeBuf)(char* buf, unsigned int* size, void* param), char* workBuf,
                     void* param, unsigned int* type, unsigned int* dsize);
}
#endif

#if DCL_HAVE_DYNAMITE
extern "C" {
#include <libdynamite.h>
}
#endif

namespace dcl_peers {
namespace {

// pklib's work structures are about 36 KiB (implode) and 13 KiB (explode) on 64-bit hosts.
constexpr std::size_t kWorkBytes = 64 * 1024;

// Cursor state for one library call. Output goes to outVec when it is set, otherwise into the
// fixed outBuf. Everything is borrowed, so the caller's buffers must outlive the call.
struct Io {
  std::span<const std::uint8_t> in;
  std::size_t inPos = 0;
  std::vector<std::uint8_t>* outVec = nullptr;
  std::span<std::uint8_t> outBuf;
  std::size_t outPos = 0;

  std::size_t read(void* buf, std::size_t size) {
    // Gives less than asked near the end and 0 once the input is used up, which is how the library
    // learns of the end.
    const std::size_t n = std::min(size, in.size() - inPos);
    if (n != 0) std::memcpy(buf, in.data() + inPos, n);
    inPos += n;
    return n;
  }
  std::size_t write(const void* buf, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(buf);
    if (outVec != nullptr) {
      outVec->insert(outVec->end(), p, p + size);
    } else {
      // Output beyond the buffer is dropped: with 8 of 10 bytes filled, a write of 5 stores 2 and
      // outPos stops at 10. The full size is still returned, so the library sees no short write
      // and decodes on.
      const std::size_t n = std::min(size, outBuf.size() - outPos);
      if (n != 0) std::memcpy(outBuf.data() + outPos, p, n);
      outPos += n;
    }
    return size;
  }
};

#if DCL_HAVE_STORM
unsigned int StormRead(char* buf, unsigned int* size, void* param) {
  // pklib passes the size by pointer; it holds the room in buf.
  return static_cast<unsigned int>(static_cast<Io*>(param)->read(buf, *size));
}
void StormWrite(char* buf, unsigned int* size, void* param) {
  static_cast<Io*>(param)->write(buf, *size);
}
#endif

#if DCL_HAVE_DYNAMITE
std::size_t DynRead(void* buf, std::size_t size, void* cookie) {
  return static_cast<Io*>(cookie)->read(buf, size);
}
std::size_t DynWrite(void* buf, std::size_t size, void* cookie) {
  return static_cast<Io*>(cookie)->write(buf, size);
}
#endif

}  // namespace

bool HaveStorm() {
  // Used here as an expression, so the macro must be defined as a number even when the library is
  // absent.
  return DCL_HAVE_STORM != 0;
}
bool HaveDynamite() {
  return DCL_HAVE_DYNAMITE != 0;
}

PeerResult StormExplode(std::span<const std::uint8_t> in) {
  PeerResult r;
#if DCL_HAVE_STORM
  Io io;
  io.in = in;
  io.outVec = &r.out;
  // Zeroed afresh for each call, unlike the reused buffer in StormExplodeInto.
  auto work = std::make_unique<char[]>(kWorkBytes);
  r.code = static_cast<int>(explode(StormRead, StormWrite, work.get(), &io));
#else
  (void)in;
#endif
  return r;
}

int StormExplodeInto(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                     std::size_t& outSize) {
#if DCL_HAVE_STORM
  Io io;
  io.in = in;
  io.outBuf = out;
  // Reused by later calls on the same thread, so a benchmark loop does not allocate; each thread
  // has its own, and 64 KiB stay off the stack.
  alignas(16) static thread_local char work[kWorkBytes];
  const int code = static_cast<int>(explode(StormRead, StormWrite, work, &io));
  outSize = io.outPos;
  return code;
#else
  (void)in;
  (void)out;
  outSize = 0;
  return -1;
#endif
}

std::vector<std::uint8_t> StormImplode(std::span<const std::uint8_t> in, unsigned type,
                                       unsigned dictSize) {
  std::vector<std::uint8_t> out;
#if DCL_HAVE_STORM
  Io io;
  io.in = in;
  io.outVec = &out;
  auto work = std::make_unique<char[]>(kWorkBytes);
  // implode takes both settings by pointer, so it gets local copies.
  unsigned int t = type;
  unsigned int d = dictSize;
  implode(StormRead, StormWrite, work.get(), &io, &t, &d);
#else
  (void)in;
  (void)type;
  (void)dictSize;
#endif
  return out;
}

PeerResult DynamiteExplode(std::span<const std::uint8_t> in) {
  PeerResult r;
#if DCL_HAVE_DYNAMITE
  Io io;
  io.in = in;
  io.outVec = &r.out;
  r.code = static_cast<int>(dynamite_explode(DynRead, DynWrite, &io));
#else
  (void)in;
#endif
  return r;
}

}  // namespace dcl_peers
