#include "host/capture/pcm_samples.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace host {

namespace {

// Adding and taking away 1.5 * 2^23 leaves a float of magnitude below 2^22 rounded to nearest,
// halves to even, whatever rounding the processor was set to; a NaN comes out as -1.
constexpr float kRound = 12582912.0f;

void ToPcmOneByOne(const float* in, std::int16_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    float c = in[i] > -1.0f ? in[i] : -1.0f;
    c = c < 1.0f ? c : 1.0f;
    float v = c * 32767.0f;
    out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>((v + kRound) - kRound));
  }
}

}  // namespace

#ifdef __SSE2__
// Eight at a time; the same arithmetic (the processor's maximum and minimum give -1 for a NaN
// as the selects above do, and the values are whole and within 16 bits when they are packed).
void ToPcm16(const float* in, std::int16_t* out, std::size_t n) {
  const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(32767.0f), round = _mm_set1_ps(kRound);
  auto convert = [&](const float* at) {
    __m128 v = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(at), low), high), scale);
    return _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(v, round), round));
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packs_epi32(convert(in + i), convert(in + i + 4)));
  ToPcmOneByOne(in + i, out + i, n - i);
}
#else
void ToPcm16(const float* in, std::int16_t* out, std::size_t n) {
  ToPcmOneByOne(in, out, n);
}
#endif

}  // namespace host
