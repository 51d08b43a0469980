#include "peers.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if DCL_HAVE_STORM
// StormLib ships pklib's entry points in libstorm but does not declare them in StormLib.h.
extern "C" {
unsigned int explode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param),
                     char* work_buf, void* param);
unsigned int implode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param),
                     char* work_buf, void* param, unsigned int* type, unsigned int* dsize);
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
constexpr size_t kWorkBytes = 64 * 1024;

struct Io {
  std::span<const uint8_t> in;
  size_t in_pos = 0;
  std::vector<uint8_t>* out_vec = nullptr;
  std::span<uint8_t> out_buf;
  size_t out_pos = 0;

  size_t Read(void* buf, size_t size) {
    const size_t n = std::min(size, in.size() - in_pos);
    if (n != 0) std::memcpy(buf, in.data() + in_pos, n);
    in_pos += n;
    return n;
  }
  size_t Write(const void* buf, size_t size) {
    const auto* p = static_cast<const uint8_t*>(buf);
    if (out_vec != nullptr) {
      out_vec->insert(out_vec->end(), p, p + size);
    } else {
      const size_t n = std::min(size, out_buf.size() - out_pos);
      if (n != 0) std::memcpy(out_buf.data() + out_pos, p, n);
      out_pos += n;
    }
    return size;
  }
};

#if DCL_HAVE_STORM
unsigned int StormRead(char* buf, unsigned int* size, void* param) {
  return static_cast<unsigned int>(static_cast<Io*>(param)->Read(buf, *size));
}
void StormWrite(char* buf, unsigned int* size, void* param) {
  static_cast<Io*>(param)->Write(buf, *size);
}
#endif

#if DCL_HAVE_DYNAMITE
size_t DynRead(void* buf, size_t size, void* cookie) {
  return static_cast<Io*>(cookie)->Read(buf, size);
}
size_t DynWrite(void* buf, size_t size, void* cookie) {
  return static_cast<Io*>(cookie)->Write(buf, size);
}
#endif

}  // namespace

bool HaveStorm() { return DCL_HAVE_STORM != 0; }
bool HaveDynamite() { return DCL_HAVE_DYNAMITE != 0; }

PeerResult StormExplode(std::span<const uint8_t> in) {
  PeerResult r;
#if DCL_HAVE_STORM
  Io io;
  io.in = in;
  io.out_vec = &r.out;
  auto work = std::make_unique<char[]>(kWorkBytes);
  r.code = static_cast<int>(explode(StormRead, StormWrite, work.get(), &io));
#else
  (void)in;
#endif
  return r;
}

int StormExplodeInto(std::span<const uint8_t> in, std::span<uint8_t> out, size_t& out_size) {
#if DCL_HAVE_STORM
  Io io;
  io.in = in;
  io.out_buf = out;
  alignas(16) static thread_local char work[kWorkBytes];
  const int code = static_cast<int>(explode(StormRead, StormWrite, work, &io));
  out_size = io.out_pos;
  return code;
#else
  (void)in;
  (void)out;
  out_size = 0;
  return -1;
#endif
}

std::vector<uint8_t> StormImplode(std::span<const uint8_t> in, unsigned type, unsigned dict_size) {
  std::vector<uint8_t> out;
#if DCL_HAVE_STORM
  Io io;
  io.in = in;
  io.out_vec = &out;
  auto work = std::make_unique<char[]>(kWorkBytes);
  unsigned int t = type;
  unsigned int d = dict_size;
  implode(StormRead, StormWrite, work.get(), &io, &t, &d);
#else
  (void)in;
  (void)type;
  (void)dict_size;
#endif
  return out;
}

PeerResult DynamiteExplode(std::span<const uint8_t> in) {
  PeerResult r;
#if DCL_HAVE_DYNAMITE
  Io io;
  io.in = in;
  io.out_vec = &r.out;
  r.code = static_cast<int>(dynamite_explode(DynRead, DynWrite, &io));
#else
  (void)in;
#endif
  return r;
}

}  // namespace dcl_peers
