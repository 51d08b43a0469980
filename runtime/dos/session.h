#pragma once
// The DOS program's one session: what the toolkit asks of runtime/session.h on DOS, the static
// areas that hardware finds by physical address (a DMA buffer), taken from the heap once and
// kept to the end.
#include <cstdint>

namespace rt {

class Session {
 public:
  static Session& Current();
  static bool Active() { return true; }

  std::uint8_t* allocateStatic(std::uint32_t size, std::uint32_t align);
  // The static area a library names by `owner` (any address of its own): taken the first time
  // it is asked for, the same area after that.
  std::uint8_t* staticArea(const void* owner, std::uint32_t size, std::uint32_t align);

 private:
  static constexpr int kAreas = 8;
  const void* owners_[kAreas] = {};
  std::uint8_t* areas_[kAreas] = {};
};

}  // namespace rt
