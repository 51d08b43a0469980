#include "host/frontends/picture_scaler.h"

#include <bit>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#include <tmmintrin.h>
#define HOST_STREAMING_STORES 1
#endif

namespace host {

namespace {

// Four pixels from their twelve bytes, loaded as three words: a byte swap puts red, green and
// blue where the window wants them.
void FourPixels(const std::uint8_t* in, std::uint32_t* pixels) {
  std::uint32_t w[3];
  std::memcpy(w, in, sizeof w);
  pixels[0] = 0xFF000000u | __builtin_bswap32(w[0]) >> 8;
  pixels[1] = 0xFF000000u | __builtin_bswap32(w[0] >> 24 | w[1] << 8) >> 8;
  pixels[2] = 0xFF000000u | __builtin_bswap32(w[1] >> 16 | w[2] << 16) >> 8;
  pixels[3] = 0xFF000000u | __builtin_bswap32(w[2]);
}

#ifdef __SSE2__
// Four pixels, each `kAcross` times, in whole 16-byte stores: the copies are lanes shuffled.
template <int kAcross>
void StoreCopies(__m128i four, std::uint32_t* out) {
  auto* to = reinterpret_cast<__m128i*>(out);
  if constexpr (kAcross == 1) {
    _mm_storeu_si128(to, four);
  } else if constexpr (kAcross == 2) {
    _mm_storeu_si128(to, _mm_unpacklo_epi32(four, four));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(four, four));
  } else if constexpr (kAcross == 3) {
    _mm_storeu_si128(to, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 0, 0)));
    _mm_storeu_si128(to + 1, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 1, 1)));
    _mm_storeu_si128(to + 2, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 2)));
  } else {
    static_assert(kAcross == 4);
    _mm_storeu_si128(to, _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 0, 0, 0)));
    _mm_storeu_si128(to + 1, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_storeu_si128(to + 2, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 2, 2)));
    _mm_storeu_si128(to + 3, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 3)));
  }
}

template <int kAcross>
void StoreCopies(const std::uint32_t* pixels, std::uint32_t* out) {
  StoreCopies<kAcross>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), out);
}
#else
template <int kAcross>
void StoreCopies(const std::uint32_t* pixels, std::uint32_t* out) {
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < kAcross; ++i) *out++ = pixels[p];
}
#endif

// A fixed multiple lets the compiler unroll the copies of each pixel.
template <int kAcross>
void WidenRow(const std::uint8_t* in, int width, std::uint32_t* out) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 4 <= width; x += 4, in += 12, out += 4 * kAcross) {
      std::uint32_t pixels[4];
      FourPixels(in, pixels);
      StoreCopies<kAcross>(pixels, out);
    }
  }
  for (; x < width; ++x, in += 3) {
    const std::uint32_t pixel = WindowPixel(in[0], in[1], in[2]);
    for (int i = 0; i < kAcross; ++i) *out++ = pixel;
  }
}

#ifdef HOST_STREAMING_STORES
// Four pixels converted by one byte shuffle of sixteen loaded bytes (the last four unused):
// blue, green, red of each into its word's low three bytes, the top one opaque (a third of the
// time the byte swaps take).
template <int kAcross>
[[gnu::target("ssse3")]] void WidenRowShuffled(const std::uint8_t* in, int width,
                                               std::uint32_t* out) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  // Sixteen bytes from pixel x reach into pixel x + 5: the load stays within the row.
  for (; x + 6 <= width; x += 4, in += 12, out += 4 * kAcross) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    StoreCopies<kAcross>(_mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque), out);
  }
  WidenRow<kAcross>(in, width - x, out);
}
#endif

using Widen = void (*)(const std::uint8_t* in, int width, std::uint32_t* out);

// The multiples with a way of their own (1 to 4); none for the others.
Widen ChooseWiden(int across, RowStores stores) {
  if (across < 1 || across > 4) return nullptr;
  static constexpr Widen kPlain[] = {WidenRow<1>, WidenRow<2>, WidenRow<3>, WidenRow<4>};
#ifdef HOST_STREAMING_STORES
  static constexpr Widen kShuffled[] = {WidenRowShuffled<1>, WidenRowShuffled<2>,
                                        WidenRowShuffled<3>, WidenRowShuffled<4>};
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (stores == RowStores::kWidest && ssse3) return kShuffled[across - 1];
#else
  (void)stores;
#endif
  return kPlain[across - 1];
}

void WidenRow(const std::uint8_t* in, int width, int across, Widen widen, std::uint32_t* out) {
  if (widen) return widen(in, width, out);
  for (int x = 0; x < width; ++x, in += 3, out += across) {
    const std::uint32_t pixel = WindowPixel(in[0], in[1], in[2]);
    for (int i = 0; i < across; ++i) out[i] = pixel;
  }
}

// One row of the window from the widened line, which stays in the cache for the rows that
// repeat it. Wider stores fill the lines that go out whole in fewer steps (a fifth less time
// with 32 bytes than with 16).
using StoreRow = void (*)(const std::uint32_t* line, int count, std::uint32_t* out);

#ifdef HOST_STREAMING_STORES
bool Misaligned(const std::uint32_t* out, std::uintptr_t bytes) {
  return reinterpret_cast<std::uintptr_t>(out) % bytes != 0;
}

void StreamPixel(std::uint32_t* out, std::uint32_t pixel) {
  _mm_stream_si32(reinterpret_cast<int*>(out), static_cast<int>(pixel));
}

void StoreRow128(const std::uint32_t* line, int count, std::uint32_t* out) {
  for (; count > 0 && Misaligned(out, 16); --count) StreamPixel(out++, *line++);
  for (; count >= 4; count -= 4, out += 4, line += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(line)));
  for (; count > 0; --count) StreamPixel(out++, *line++);
}

[[gnu::target("avx2")]] void StoreRow256(const std::uint32_t* line, int count, std::uint32_t* out) {
  for (; count > 0 && Misaligned(out, 32); --count) StreamPixel(out++, *line++);
  for (; count >= 8; count -= 8, out += 8, line += 8)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line)));
  for (; count > 0; --count) StreamPixel(out++, *line++);
}

StoreRow ChooseStoreRow(RowStores stores) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return stores == RowStores::kWidest && avx2 ? StoreRow256 : StoreRow128;
}
#else
void CopyRow(const std::uint32_t* line, int count, std::uint32_t* out) {
  std::memcpy(out, line, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
}

StoreRow ChooseStoreRow(RowStores) {
  return CopyRow;
}
#endif

}  // namespace

void ScalePicture(const std::uint8_t* rgb, int width, int height, PixelRows to, RowStores stores) {
  const StoreRow storeRow = ChooseStoreRow(stores);
  const int across = to.width / width;
  const Widen widen = ChooseWiden(across, stores);
  std::vector<std::uint32_t> line(static_cast<std::size_t>(to.width));
  auto* out = reinterpret_cast<std::uint8_t*>(to.pixels);
  int lineRow = -1;  // the source row `line` holds
  for (int y = 0; y < to.height; ++y, out += to.pitch) {
    int row = static_cast<int>((2LL * y + 1) * height / (2LL * to.height));
    if (row != lineRow) {
      WidenRow(rgb + static_cast<std::ptrdiff_t>(row) * width * 3, width, across, widen,
               line.data());
      lineRow = row;
    }
    storeRow(line.data(), to.width, reinterpret_cast<std::uint32_t*>(out));
  }
#ifdef HOST_STREAMING_STORES
  // Streaming stores are not ordered with the ones that follow: all of them land before the
  // display server is told to read.
  _mm_sfence();
#endif
}

}  // namespace host
