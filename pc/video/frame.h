#pragma once
// One picture as the VGA scanned it out: 320x200 in the 256-colour modes (one pixel per VGA
// pixel, each shown as two lines), 640x400 in the text mode. Colours are the DAC's, widened to
// 8 bits.
#include <cstdint>
#include <vector>

#include "pc/core/costs.h"

namespace pc {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3, row by row
  // In the 256-colour modes, while the VGA is asked for them: each pixel's colour index (what
  // the DAC looked up, after the pel mask), width * height, row by row; else empty.
  std::vector<std::uint8_t> index;
  Nanos completedAt = 0;  // when the beam left the last displayed line
  bool text = false;
  // Counts the frames whose pixels were made anew, from 1: a frame with the serial of the last
  // one holds the same picture (it costs a consumer nothing to keep or show it again).
  std::uint64_t serial = 0;

  // Becomes a copy of `latest`, the same scan-out's frame, copying the pixels only when its
  // serial says they changed.
  void copyFrom(const Frame& latest) {
    if (latest.serial != serial || latest.rgb.size() != rgb.size() ||
        latest.index.size() != index.size()) {
      *this = latest;
      return;
    }
    width = latest.width;
    height = latest.height;
    completedAt = latest.completedAt;
    text = latest.text;
  }
  void resize(int w, int h) {
    width = w;
    height = h;
    rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
  }
  std::size_t offset(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
  const std::uint8_t* pixel(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                            3;
  }
};

}  // namespace pc
