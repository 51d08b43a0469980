#include "pc/sound/gus_voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pc {

namespace {

struct Tables {
  std::array<float, 4096> amplitude{};
  std::array<float, 16> panLeft{}, panRight{};
  Tables() {
    // Starts at 1, so volume 0 keeps its zero entry and is silent. Each 256 steps double the
    // amplitude: 4095 gives 1.0, 3839 gives 0.5.
    for (int v = 1; v < 4096; ++v) amplitude[v] = static_cast<float>(std::exp2((v - 4095) / 256.0));
    // Equal power across the field, centre between 7 and 8.
    for (int p = 0; p < 16; ++p) {
      // The squares of cosine and sine add up to 1, so power stays level: position 7 is 42
      // degrees, about 0.74 left and 0.67 right.
      double angle = p / 15.0 * std::numbers::pi / 2;
      panLeft[p] = static_cast<float>(std::cos(angle));
      panRight[p] = static_cast<float>(std::sin(angle));
    }
  }
};

const Tables& T() {
  static const Tables tables;
  return tables;
}

constexpr std::uint32_t kAddressMask = kGusMemorySize - 1;

float Byte(const std::uint8_t* memory, std::uint32_t address) {
  return static_cast<float>(static_cast<std::int8_t>(memory[address & kAddressMask])) / 128.0f;
}

// 16-bit samples: address bits 0-16 count words within the 256 KiB bank given by bits 18-19.
float Word(const std::uint8_t* memory, std::uint32_t address) {
  // Bit 17 drops out and the bank bits stay put, so a word address never leaves its bank: 40001h
  // becomes byte 40002h. The low byte comes first in memory.
  std::uint32_t p = (address & 0xC0000) | ((address & 0x1FFFF) << 1);
  auto v =
      static_cast<std::int16_t>(memory[p & kAddressMask] | (memory[(p + 1) & kAddressMask] << 8));
  return static_cast<float>(v) / 32768.0f;
}

// The sample at a position, interpolated linearly towards the next one.
template <bool k16Bit>
float SampleAt(std::uint32_t position, const std::uint8_t* memory) {
  std::uint32_t address = position >> 9;
  float fraction = static_cast<float>(position & 511) / 512.0f;
  float a, b;
  if constexpr (k16Bit) {
    a = Word(memory, address);
    b = Word(memory, (address + 1) & kAddressMask);
  } else {
    a = Byte(memory, address);
    b = Byte(memory, address + 1);
  }
  return a + (b - a) * fraction;
}

float SampleAt(const GusVoice& v, const std::uint8_t* memory) {
  return (v.control & gusctl::k16Bit) ? SampleAt<true>(v.position, memory)
                                      : SampleAt<false>(v.position, memory);
}

constexpr std::uint16_t kRampEvery[4] = {1, 8, 64, 512};
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// Frames the position can step without reaching its end (its start, going backwards): no loop,
// stop or interrupt can happen within them.
std::size_t FramesBeforeLoopPoint(const GusVoice& v) {
  if (!v.running()) return kUnbounded;
  std::int64_t step = v.frequency >> 1;
  std::int64_t pos = v.position;
  std::int64_t room =
      (v.control & gusctl::kBackwards) ? pos - std::int64_t{v.start} : std::int64_t{v.end} - pos;
  // A position already at or past its end has an event due on the next step, even a step of 0, so
  // this test comes before the one below.
  if (room <= 0) return 0;
  if (step == 0) return kUnbounded;
  // The -1 leaves out the frame that lands exactly on the end: room 9 and step 3 give 2 frames,
  // and the third step reaches the end.
  return static_cast<std::size_t>((room - 1) / step);
}

// Frames the ramp runs without changing the volume.
std::size_t FramesBeforeRampStep(const GusVoice& v) {
  if (!v.ramping()) return kUnbounded;
  int every = kRampEvery[v.rampRate >> 6];
  // Leaves the frame that changes the volume to StepGusRamp: at every 8 with the counter at 0, 7
  // frames are free and the eighth steps.
  return v.rampCounter + 1 < every ? static_cast<std::size_t>(every - v.rampCounter - 1) : 0;
}

// n[i] = a * 512 + (b - a) * fraction for `count` frames from `pos`, a and b the signed bytes at
// and after each position; returns the position after them.
std::uint32_t InterpolateBytesOneByOne(const std::uint8_t* memory, std::uint32_t pos,
                                       std::int32_t step, std::int32_t* n, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t address = pos >> 9;
    std::int32_t a = static_cast<std::int8_t>(memory[address & kAddressMask]);
    std::int32_t b = static_cast<std::int8_t>(memory[(address + 1) & kAddressMask]);
    n[i] = a * 512 + (b - a) * static_cast<std::int32_t>(pos & 511);
    pos += static_cast<std::uint32_t>(step);
  }
  return pos;
}

#ifdef __SSE2__
// Four frames at a time. Each frame's two bytes come in one 16-bit load, a and b its low and
// high bytes (x86 is little-endian); a tile with a position on the memory's last byte, whose
// next byte is the first, is done one by one.
std::uint32_t InterpolateBytes(const std::uint8_t* memory, std::uint32_t pos, std::int32_t step,
                               std::int32_t* n, std::size_t count) {
  const __m128i addressMask = _mm_set1_epi32(static_cast<int>(kAddressMask));
  const __m128i fractionMask = _mm_set1_epi32(511);
  const __m128i step4 = _mm_set1_epi32(4 * step);
  __m128i p = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(pos)),
                            _mm_setr_epi32(0, step, 2 * step, 3 * step));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i address = _mm_and_si128(_mm_srli_epi32(p, 9), addressMask);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(address, addressMask)) != 0) break;
    alignas(16) std::uint32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), address);
    auto pair = [memory](std::uint32_t a) {
      std::uint16_t v;
      std::memcpy(&v, memory + a, sizeof v);
      return static_cast<int>(v);
    };
    __m128i w = _mm_setr_epi32(pair(at[0]), pair(at[1]), pair(at[2]), pair(at[3]));
    __m128i a = _mm_srai_epi32(_mm_slli_epi32(w, 24), 24);
    __m128i b = _mm_srai_epi32(_mm_slli_epi32(w, 16), 24);
    // (b - a) * fraction: both fit 16 bits, so one multiply-add of 16-bit halves does it (the
    // high half of the fraction is zero).
    __m128i product = _mm_madd_epi16(_mm_sub_epi32(b, a), _mm_and_si128(p, fractionMask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(n + i),
                     _mm_add_epi32(_mm_slli_epi32(a, 9), product));
    p = _mm_add_epi32(p, step4);
  }
  pos += static_cast<std::uint32_t>(step) * static_cast<std::uint32_t>(i);
  return InterpolateBytesOneByOne(memory, pos, step, n + i, count - i);
}
#else
std::uint32_t InterpolateBytes(const std::uint8_t* memory, std::uint32_t pos, std::int32_t step,
                               std::int32_t* n, std::size_t count) {
  return InterpolateBytesOneByOne(memory, pos, step, n, count);
}
#endif

// `frames` frames in which nothing but the position moves, at a fixed step and volume.
template <bool k16Bit>
void RenderSpan(GusVoice& v, const std::uint8_t* memory, float* left, float* right,
                std::size_t frames, float panLeft, float panRight) {
  std::int32_t step = v.running() ? v.frequency >> 1 : 0;
  if (v.control & gusctl::kBackwards) step = -step;
  std::uint32_t pos = v.position;
  if (v.volume != 0) {
    float amplitude = T().amplitude[v.volume];
    if constexpr (k16Bit) {
      for (std::size_t i = 0; i < frames; ++i) {
        float s = SampleAt<true>(pos, memory) * amplitude;
        left[i] += s * panLeft;
        right[i] += s * panRight;
        pos += static_cast<std::uint32_t>(step);
      }
    } else {
      // An 8-bit sample interpolated in 1/512 steps is n / 65536 exactly for a small integer n
      // (a * 512 + (b - a) * fraction), so it can be made in integers and scaled with the
      // amplitude: the same floats as SampleAt, and the loop that adds them has no loads it
      // cannot vectorise.
      const float scaled = amplitude * (1.0f / 65536.0f);
      constexpr std::size_t kTile = 128;
      std::int32_t n[kTile];
      for (std::size_t at = 0; at < frames; at += kTile) {
        std::size_t count = std::min(kTile, frames - at);
        pos = InterpolateBytes(memory, pos, step, n, count);
        float* l = left + at;
        float* r = right + at;
        for (std::size_t i = 0; i < count; ++i) {
          float s = static_cast<float>(n[i]) * scaled;
          l[i] += s * panLeft;
          r[i] += s * panRight;
        }
      }
    }
  } else {
    pos += static_cast<std::uint32_t>(step) * static_cast<std::uint32_t>(frames);
  }
  v.position = pos & kGusPositionMask;
  if (v.ramping()) v.rampCounter = static_cast<std::uint16_t>(v.rampCounter + frames);
}

}  // namespace

float GusAmplitude(std::uint16_t volume) {
  return T().amplitude[volume & 4095];
}

void StepGusPosition(GusVoice& v) {
  if (!v.running()) return;
  std::int64_t step = v.frequency >> 1;  // 1/1024 per frame = 1/512 units, bit 0 unused
  std::int64_t pos = v.position, start = v.start, end = v.end;
  // Taken before the loop code flips kBackwards, because the new position depends on the direction
  // of arrival.
  bool back = v.control & gusctl::kBackwards;
  pos += back ? -step : step;
  if (back ? pos <= start : pos >= end) {
    if (v.control & gusctl::kIrqEnable) v.control |= gusctl::kIrqPending;
    if (v.control & gusctl::kLoop) {
      std::int64_t length = end - start;
      std::int64_t over = back ? start - pos : pos - end;
      // Overshoot carries into the next pass, so the loop keeps its pitch: with start 0, end 100
      // and step 5, 98 goes to 103 and then to 3, or to 97 when bidirectional. The remainder
      // covers steps longer than the loop; the length test avoids dividing by zero.
      over = length > 0 ? over % length : 0;
      if (v.control & gusctl::kBidirectional) {
        v.control ^= gusctl::kBackwards;
        pos = back ? start + over : end - over;
      } else {
        pos = back ? end - over : start + over;
      }
    } else {
      v.control |= gusctl::kStopped;
      pos = back ? start : end;
    }
  }
  v.position = static_cast<std::uint32_t>(pos) & kGusPositionMask;
}

void StepGusRamp(GusVoice& v) {
  if (!v.ramping()) return;
  if (++v.rampCounter < kRampEvery[v.rampRate >> 6]) return;
  v.rampCounter = 0;
  int step = v.rampRate & 63;
  int low = v.rampStart << 4, high = v.rampEnd << 4;
  bool down = v.volumeControl & gusctl::kBackwards;
  int vol = v.volume + (down ? -step : step);
  if (down ? vol <= low : vol >= high) {
    if (v.volumeControl & gusctl::kIrqEnable) v.volumeControl |= gusctl::kIrqPending;
    if (v.volumeControl & gusctl::kLoop) {
      if (v.volumeControl & gusctl::kBidirectional) {
        v.volumeControl ^= gusctl::kBackwards;
        // Unlike the position, the volume drops its overshoot and lands on the limit itself.
        vol = down ? low : high;
      } else {
        vol = down ? high : low;
      }
    } else {
      v.volumeControl |= gusctl::kStopped;
      vol = down ? low : high;
    }
  }
  v.volume = static_cast<std::uint16_t>(std::clamp(vol, 0, 4095));
}

namespace {

// buffer[i] + c[0] + c[1] + ... left to right, as that many passes of one addition would make
// it, but in one pass over the buffer.
void AddInOrder(float* buffer, std::size_t frames, const float* c, std::size_t count) {
  for (; count >= 4; count -= 4, c += 4)
    for (std::size_t i = 0; i < frames; ++i) buffer[i] = buffer[i] + c[0] + c[1] + c[2] + c[3];
  for (; count > 0; --count, ++c)
    for (std::size_t i = 0; i < frames; ++i) buffer[i] += c[0];
}

}  // namespace

void RenderGusVoices(std::span<GusVoice> voices, const std::uint8_t* memory, std::span<float> left,
                     std::span<float> right, bool advance) {
  const Tables& t = T();
  std::size_t frames = std::min(left.size(), right.size());
  std::fill_n(left.begin(), frames, 0.0f);
  std::fill_n(right.begin(), frames, 0.0f);
  // A voice that stands still adds the same to every frame: such voices are gathered and
  // added together between the moving ones, in voice order, so the sums are those of one
  // voice at a time. Most stand on silence and add a zero, which is left out: from +0 no sum
  // is ever -0, and to anything else a zero of either sign adds nothing.
  struct Held {
    std::array<float, 32> add;  // the first `count`
    std::size_t count = 0;
    void take(float v) {
      if (v != 0.0f) add[count++] = v;
    }
    void addTo(float* buffer, std::size_t n) {
      AddInOrder(buffer, n, add.data(), count);
      count = 0;
    }
  } heldLeft, heldRight;
  for (GusVoice& v : voices) {
    bool moving = advance && (v.running() || v.ramping());
    if (!moving) {
      if (v.volume == 0) continue;
      if (heldLeft.count == heldLeft.add.size()) heldLeft.addTo(left.data(), frames);
      if (heldRight.count == heldRight.add.size()) heldRight.addTo(right.data(), frames);
      if (!(v.control & gusctl::k16Bit)) {
        std::uint32_t address = v.position >> 9;
        if (memory[address & kAddressMask] == 0 && memory[(address + 1) & kAddressMask] == 0)
          continue;  // a zero sample
      }
      float s = SampleAt(v, memory) * t.amplitude[v.volume];
      heldLeft.take(s * t.panLeft[v.pan & 15]);
      heldRight.take(s * t.panRight[v.pan & 15]);
      continue;
    }
    heldLeft.addTo(left.data(), frames);
    heldRight.addTo(right.data(), frames);
    RenderGusVoice(v, memory, left, right, advance);
  }
  heldLeft.addTo(left.data(), frames);
  heldRight.addTo(right.data(), frames);
}

void RenderGusVoice(GusVoice& v, const std::uint8_t* memory, std::span<float> left,
                    std::span<float> right, bool advance) {
  const Tables& t = T();
  float panLeft = t.panLeft[v.pan & 15], panRight = t.panRight[v.pan & 15];
  std::size_t frames = std::min(left.size(), right.size());
  bool moving = advance && (v.running() || v.ramping());
  if (!moving) {
    // Nothing changes: a stopped voice keeps sounding the sample it stands on.
    if (v.volume == 0) return;
    float s = SampleAt(v, memory) * t.amplitude[v.volume];
    for (std::size_t i = 0; i < frames; ++i) {
      left[i] += s * panLeft;
      right[i] += s * panRight;
    }
    return;
  }
  // Between loop points and ramp steps a voice is a plain interpolating loop; the frames where
  // something happens are stepped one at a time.
  std::size_t i = 0;
  while (i < frames) {
    std::size_t span = std::min({frames - i, FramesBeforeLoopPoint(v), FramesBeforeRampStep(v)});
    if (span == 0) {
      if (v.volume != 0) {
        float s = SampleAt(v, memory) * t.amplitude[v.volume];
        left[i] += s * panLeft;
        right[i] += s * panRight;
      }
      // Stepped after sounding, as in RenderSpan, so a frame is heard at the position and volume
      // it began with. A voice that stops here sounds on through later spans with step 0.
      StepGusPosition(v);
      StepGusRamp(v);
      ++i;
      continue;
    }
    if (v.control & gusctl::k16Bit) {
      RenderSpan<true>(v, memory, &left[i], &right[i], span, panLeft, panRight);
    } else {
      RenderSpan<false>(v, memory, &left[i], &right[i], span, panLeft, panRight);
    }
    i += span;
  }
}

}  // namespace pc
