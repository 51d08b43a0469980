#include "host/picture_scaler.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

// A fixed multiple lets the compiler unroll the copies of each pixel.
template <int kAcross>
void WidenRow(const std::uint8_t* in, int width, std::uint32_t* out) {
  for (int x = 0; x < width; ++x, in += 3, out += kAcross) {
    const std::uint32_t pixel = WindowPixel(in[0], in[1], in[2]);
    for (int i = 0; i < kAcross; ++i) out[i] = pixel;
  }
}

void WidenRow(const std::uint8_t* in, int width, int across, std::uint32_t* out) {
  switch (across) {
    case 1:
      return WidenRow<1>(in, width, out);
    case 2:
      return WidenRow<2>(in, width, out);
    case 3:
      return WidenRow<3>(in, width, out);
    case 4:
      return WidenRow<4>(in, width, out);
    default:
      for (int x = 0; x < width; ++x, in += 3, out += across) {
        const std::uint32_t pixel = WindowPixel(in[0], in[1], in[2]);
        for (int i = 0; i < across; ++i) out[i] = pixel;
      }
  }
}

// One row of the window from the widened line, which stays in the cache for the rows that
// repeat it.
void StoreRow(const std::uint32_t* line, int count, std::uint32_t* out) {
#if defined(__SSE2__)
  for (; count > 0 && reinterpret_cast<std::uintptr_t>(out) % 16 != 0; --count)
    _mm_stream_si32(reinterpret_cast<int*>(out++), static_cast<int>(*line++));
  for (; count >= 4; count -= 4, out += 4, line += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(line)));
  for (; count > 0; --count)
    _mm_stream_si32(reinterpret_cast<int*>(out++), static_cast<int>(*line++));
#else
  std::memcpy(out, line, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
#endif
}

}  // namespace

void ScalePicture(const std::uint8_t* rgb, int width, int height, PixelRows to) {
  const int across = to.width / width;
  std::vector<std::uint32_t> line(static_cast<std::size_t>(to.width));
  auto* out = reinterpret_cast<std::uint8_t*>(to.pixels);
  int lineRow = -1;  // the source row `line` holds
  for (int y = 0; y < to.height; ++y, out += to.pitch) {
    int row = static_cast<int>((2LL * y + 1) * height / (2LL * to.height));
    if (row != lineRow) {
      WidenRow(rgb + static_cast<std::ptrdiff_t>(row) * width * 3, width, across, line.data());
      lineRow = row;
    }
    StoreRow(line.data(), to.width, reinterpret_cast<std::uint32_t*>(out));
  }
#if defined(__SSE2__)
  // The stores above are seen by the display server only after this.
  _mm_sfence();
#endif
}

}  // namespace host
