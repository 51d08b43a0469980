/*
 * Sends colour ranges to the DAC and builds fades, morphs and rotations from such writes. The
 * fades and the morph compute their colours in the shared PaletteWorkArea, so two of them must not
 * overlap in time. They pass the result to WriteDacBlock after each step, and its retrace waits
 * set their speed. Components run from 0 to 63. Source arrays begin with the colour for `first`,
 * except in RotatePalette, whose array begins with colour 0.
 */
#include "graphics/palette.h"

#include <cstring>

#include "graphics/screen_state.h"
#include "graphics/vga_registers.h"

namespace {

constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;

constexpr int kFadeSteps = 32;
// Equal to the largest possible difference, so a component moves by at most one per step.
constexpr int kMorphSteps = 63;
constexpr std::uint8_t kFull = 63;

// A retrace under way is left to end first, so that the caller gets a whole one.
void WaitRetraceStart() {
  while (rt::InPort(vga::kInputStatus1) & vga::kStatusRetrace) {
  }
  while (!(rt::InPort(vga::kInputStatus1) & vga::kStatusRetrace)) {
  }
}

void WriteDac(std::uint8_t first, const std::uint8_t* source, unsigned entries) {
  // The DAC moves to the next colour by itself after three data bytes, so the index is sent once.
  rt::OutPort(kDacWriteIndex, first);
  for (unsigned i = 0; i < 3 * entries; ++i) rt::OutPort(kDacData, source[i]);
}

// Bytes of the range first..last, counted modulo 256 as the effects do.
unsigned RangeBytes(std::uint8_t first, std::uint8_t last) {
  // 0 to 255 gives 768 bytes; 250 to 5 wraps to 12 colours, 36 bytes.
  return 3u * (static_cast<std::uint8_t>(last - first) + 1u);
}

// The working colours and the accumulators behind them, in the library's work area.
struct Work {
  std::uint8_t* cur;
  std::uint8_t* acc;
  unsigned bytes;
};

Work StartWork(std::uint8_t first, std::uint8_t last) {
  unsigned bytes = RangeBytes(first, last);
  // The accumulators follow the colours directly, so a full palette uses 1536 bytes of the work
  // area.
  return {PaletteWorkArea, PaletteWorkArea + bytes, bytes};
}

// The two fades towards pal: every component reaches its target exactly at the last step.
void FadeTowards(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal, bool fromWhite) {
  Work w = StartWork(first, last);
  std::memset(w.cur, fromWhite ? kFull : 0, w.bytes);
  std::memset(w.acc, 0, w.bytes);
  for (int step = 0; step < kFadeSteps; ++step) {
    for (unsigned j = 0; j < w.bytes; ++j) {
      // The distance is added on each step and every 32 collected moves the colour by one. A
      // target of 40 rises by 1, 1, 1 and 2 in four steps with nothing left over, hence by 40 in
      // 32 steps.
      w.acc[j] = static_cast<std::uint8_t>(w.acc[j] + (fromWhite ? kFull - pal[j] : pal[j]));
      // A loop, since a distance above 32 can call for two moves in one step.
      while (w.acc[j] >= kFadeSteps) {
        w.cur[j] = static_cast<std::uint8_t>(fromWhite ? w.cur[j] - 1 : w.cur[j] + 1);
        w.acc[j] = static_cast<std::uint8_t>(w.acc[j] - kFadeSteps);
      }
    }
    WriteDacBlock(first, last, w.cur);
  }
}

// The two fades away from pal: 2 per step, so the colours nearest the end vanish first.
void FadeAway(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal, bool toWhite) {
  Work w = StartWork(first, last);
  std::memcpy(w.cur, pal, w.bytes);
  for (int step = 0; step < kFadeSteps; ++step) {
    for (unsigned j = 0; j < w.bytes; ++j) {
      std::uint8_t& c = w.cur[j];
      // The limits are tested before moving, so 62 stops at 63 and 1 at 0 instead of wrapping to
      // 255. Even a component at the far end arrives, as 32 steps of 2 cover 64.
      if (toWhite)
        c = c >= kFull - 1 ? kFull : static_cast<std::uint8_t>(c + 2);
      else
        c = c <= 1 ? 0 : static_cast<std::uint8_t>(c - 2);
    }
    WriteDacBlock(first, last, w.cur);
  }
}

}  // namespace

void WriteDacBlock(std::uint8_t first, std::uint8_t last, const std::uint8_t* source) {
  if (last < first) return;
  unsigned n = last - first + 1u;
#ifdef GRAPHICS_LOCK_BUILD
  // Released from another context (an interrupt handler); let time pass until then.
  while (DisplayLock != 0) rt::Spin();
#endif
  // Up to 128 colours go out in one retrace; larger ranges are split over two, which also halves
  // the speed of an effect.
  if (n <= 128) {
    WaitRetraceStart();
    WriteDac(first, source, n);
    return;
  }
  unsigned half = n / 2;
  WaitRetraceStart();
  WriteDac(first, source, half);
  WaitRetraceStart();
  WriteDac(static_cast<std::uint8_t>(first + half), source + 3 * half, half);
  // Halving an odd count leaves one colour over: for 0 to 254 the halves cover 0 to 126 and 127 to
  // 253, and 254 is sent here.
  if (n % 2) WriteDac(last, source + 3 * (n - 1), 1);
}

void SetColor(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  rt::OutPort(kDacWriteIndex, index);
  rt::OutPort(kDacData, red);
  rt::OutPort(kDacData, green);
  rt::OutPort(kDacData, blue);
}

void SetPalette(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal) {
  WriteDacBlock(first, last, pal);
}

void GetPalette(std::uint8_t first, std::uint8_t last, std::uint8_t* pal) {
#ifndef GRAPHICS_LOCK_BUILD
  WaitRetraceStart();
#endif
  rt::OutPort(kDacReadIndex, first);
  unsigned bytes = RangeBytes(first, last);
  for (unsigned i = 0; i < bytes; ++i) pal[i] = rt::InPort(kDacData);
}

void FadeIn(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal) {
  FadeTowards(first, last, pal, false);
}

void FadeInFromWhite(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal) {
  FadeTowards(first, last, pal, true);
}

void FadeOut(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal) {
  FadeAway(first, last, pal, false);
}

void FadeOutToWhite(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal) {
  FadeAway(first, last, pal, true);
}

void MorphPalette(std::uint8_t first, std::uint8_t last, const std::uint8_t* from,
                  std::uint8_t* to) {
  Work w = StartWork(first, last);
  std::memcpy(w.cur, from, w.bytes);
  // The differences live in the caller's `to` while the morph runs; cur restores it at the end.
  for (unsigned j = 0; j < w.bytes; ++j) to[j] = static_cast<std::uint8_t>(to[j] - from[j]);
  std::memset(w.acc, 0, w.bytes);
  for (int step = 0; step < kMorphSteps; ++step) {
    for (unsigned j = 0; j < w.bytes; ++j) {
      auto d = static_cast<std::int8_t>(to[j]);
      // After 63 steps the sum is 63 times the difference, so the colour has moved by exactly that
      // much and cur equals the original target.
      w.acc[j] = static_cast<std::uint8_t>(w.acc[j] + (d >= 0 ? d : -d));
      if (w.acc[j] >= kMorphSteps) {
        w.cur[j] = static_cast<std::uint8_t>(d >= 0 ? w.cur[j] + 1 : w.cur[j] - 1);
        w.acc[j] = static_cast<std::uint8_t>(w.acc[j] - kMorphSteps);
      }
    }
    WriteDacBlock(first, last, w.cur);
  }
  std::memcpy(to, w.cur, w.bytes);
}

void RotatePalette(std::uint8_t first, std::uint8_t last, std::uint8_t shift,
                   const std::uint8_t* pal) {
  // With first 16, last 31 and shift 4, colours 16 to 27 receive entries 20 to 31, then 28 to 31
  // receive 16 to 19. Each part waits for its own retrace.
  WriteDacBlock(first, static_cast<std::uint8_t>(last - shift),
                pal + 3u * static_cast<std::uint8_t>(first + shift));
  // With shift 0 the first call has covered the range, and for last = 255 the start last + 1 would
  // wrap to 0.
  if (shift != 0)
    WriteDacBlock(static_cast<std::uint8_t>(last - shift + 1), last, pal + 3u * first);
}
