// Independent DCL implementations used as test and benchmark peers, when installed:
// libstorm (StormLib's pklib: explode and implode) and libdynamite (explode, coding 0 only).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dcl_peers {

struct PeerResult {
  int code = -1;  // the library's own return code (0 = success for both)
  std::vector<std::uint8_t> out;
};

bool HaveStorm();
bool HaveDynamite();

// libstorm's explode. Its codes: 0 ok, 1 invalid dictionary size, 2 invalid mode, 3 bad data.
PeerResult StormExplode(std::span<const std::uint8_t> in);
// libstorm's explode into a caller buffer (for benchmarks: no allocation in the loop).
// Returns its code; `outSize` receives the bytes written (capped at out.size()).
int StormExplodeInto(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                     std::size_t& outSize);
// libstorm's implode with literal coding `type` (0 binary, 1 ascii) and dictionary size.
std::vector<std::uint8_t> StormImplode(std::span<const std::uint8_t> in, unsigned type,
                                       unsigned dictSize);
// libdynamite's explode. Its codes: 0 success, 1 not implemented, 2 bad format, ...
PeerResult DynamiteExplode(std::span<const std::uint8_t> in);

}  // namespace dcl_peers
