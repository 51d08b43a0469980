#pragma once
// The DAC's 256 colours: single entries, ranges, and effects (fades, morph, colour cycling)
// that compute whole palettes in PaletteWorkArea and write them in step with the vertical
// retrace, at most 128 entries per retrace. A fade lasts a fixed number of frames.
//
// Ranges are first..last (first <= last). A range buffer holds exactly the 3 * N bytes of the
// range (byte 0 = red of `first`); a full palette holds entry i at bytes 3i..3i+2. Components
// are 6-bit (0-63), red, green, blue.
#include <cstdint>

// One entry at once, without waiting.
void SetColor(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Range buffer; through WriteDacBlock.
void SetPalette(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal);
// Range buffer to fill. The standard build reads after the start of a retrace, the lock build
// at once.
void GetPalette(std::uint8_t first, std::uint8_t last, std::uint8_t* pal);

// 32 steps each. The fades in expect the range to show black (white) already, the fades out
// expect it to show pal. pal is a range buffer and is not changed.
void FadeIn(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal);
void FadeOut(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal);
void FadeInFromWhite(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal);
void FadeOutToWhite(std::uint8_t first, std::uint8_t last, const std::uint8_t* pal);
// 63 steps from `from` to `to` (range buffers). `to` holds the differences while it runs and its
// own colours again when it returns.
void MorphPalette(std::uint8_t first, std::uint8_t last, const std::uint8_t* from,
                  std::uint8_t* to);
// Entry i of first..last shows pal entry first + ((i - first + shift) mod N); pal is a full
// palette. Two writes, each in its own retrace, when shift != 0. Needs shift < N.
void RotatePalette(std::uint8_t first, std::uint8_t last, std::uint8_t shift,
                   const std::uint8_t* pal);

// The library's own retrace-paced DAC write: nothing when last < first; up to 128 entries after
// one retrace start; more as two halves after two retrace starts, an odd last entry right after
// the second half. Lock build: waits once for DisplayLock to be 0 first.
void WriteDacBlock(std::uint8_t first, std::uint8_t last, const std::uint8_t* source);
