/*
 * Hashes the frame's RGB bytes in one pass with nettle; the optional returned here is always
 * filled.
 */
#include "host/capture/frame_digest.h"

#include <nettle/sha2.h>

namespace host {

std::optional<std::array<std::uint8_t, 32>> FrameSha256(const pc::Frame& frame) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, frame.rgb.size(), frame.rgb.data());
  std::array<std::uint8_t, 32> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  return digest;
}

}  // namespace host
