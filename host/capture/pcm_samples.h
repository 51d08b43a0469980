#pragma once
// The mixer's float samples as 16-bit PCM: clipped to full scale and rounded to nearest, halves
// to even, by our own arithmetic, so that the bytes depend on nothing but the samples.
#include <cstddef>
#include <cstdint>

namespace host {

void ToPcm16(const float* in, std::int16_t* out, std::size_t n);

}  // namespace host
