#pragma once
// The SHA-256 of a frame: of its RGB bytes row by row, exactly the pixels a PNG screenshot of
// it holds, so that `convert shot.png rgb:- | sha256sum` gives the same digest.
#include <array>
#include <cstdint>
#include <optional>

#include "pc/video/frame.h"

namespace host {

// None where the build has no SHA-256 (the page).
std::optional<std::array<std::uint8_t, 32>> FrameSha256(const pc::Frame& frame);

}  // namespace host
