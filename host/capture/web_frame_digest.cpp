#include "host/capture/frame_digest.h"

namespace host {

// The page's build has no SHA-256 library: its scripts' frame checks are refused.
std::optional<std::array<std::uint8_t, 32>> FrameSha256(const pc::Frame&) {
  return std::nullopt;
}

}  // namespace host
