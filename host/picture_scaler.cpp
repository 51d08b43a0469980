/*
 * Fills the output from top to bottom, picking a source row for each output row. A source row is
 * widened once, and output rows that repeat it are copied from the one just made.
 */
#include "host/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// A fixed multiple lets the compiler unroll the copies of each pixel.
template <int kAcross>
void WidenRow(const std::uint32_t* in, int width, std::uint32_t* out) {
  for (int x = 0; x < width; ++x, out += kAcross)
    for (int i = 0; i < kAcross; ++i) out[i] = in[x];
}

void WidenRow(const std::uint32_t* in, int width, int across, std::uint32_t* out) {
  switch (across) {
    case 1:
      // copy_n returns an iterator; the cast discards it so that the call can stand in a void
      // return.
      return static_cast<void>(std::copy_n(in, width, out));
    case 2:
      return WidenRow<2>(in, width, out);
    case 3:
      return WidenRow<3>(in, width, out);
    case 4:
      return WidenRow<4>(in, width, out);
    default:
      for (int x = 0; x < width; ++x, out += across) std::fill_n(out, across, in[x]);
  }
}

}  // namespace

void ScalePicture(const std::uint32_t* from, int width, int height, PixelRows to) {
  // 2560 pixels across for a 640 pixel source give 4; `width` must not be 0.
  const int across = to.width / width;
  const auto rowBytes = static_cast<std::size_t>(to.width) * sizeof(std::uint32_t);
  auto* out = reinterpret_cast<std::uint8_t*>(to.pixels);
  const std::uint8_t* last = nullptr;  // the output row made from source row `lastRow`
  int lastRow = -1;
  for (int y = 0; y < to.height; ++y, out += to.pitch) {
    // Scaling 400 rows to 480, y = 2 gives 2000 / 960 = 2 and y = 3 gives 2800 / 960 = 2, so both
    // show row 2, while y = 4 gives row 3. The result stays below `height`, and the long long
    // factors keep the product from overflowing.
    int row = static_cast<int>((2LL * y + 1) * height / (2LL * to.height));
    if (row == lastRow) {
      std::memcpy(out, last, rowBytes);
      continue;
    }
    WidenRow(from + static_cast<std::ptrdiff_t>(row) * width, width, across,
             reinterpret_cast<std::uint32_t*>(out));
    last = out;
    lastRow = row;
  }
}

}  // namespace host
