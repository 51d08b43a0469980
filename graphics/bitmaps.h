#pragma once
// Planar bitmaps in system memory: four plane blocks of ByteWidth x Height bytes, block p
// holding the bitmap's columns p, p + 4, p + 8, ... row after row. Put at x, block p goes to
// plane (x + p) mod 4. Colour 0 is left out by the transparent puts.
//
// The clipped puts take the clipped coordinate as signed, so that a bitmap may start left of or
// above the screen, and draw exactly the bitmap's pixels inside the clip rectangle on each
// clipped axis, also when the bitmap is larger than the rectangle and crosses both edges. An
// unclipped coordinate is unsigned and its address wraps modulo 65536.
#include <cstdint>

struct Bitmap {
  std::uint8_t ByteWidth;  // width in 4-pixel columns
  std::uint8_t Height;     // rows
  std::uint8_t* Pixels;    // 4 * ByteWidth * Height bytes, owned by whoever allocated them
};

// ByteWidth = (x2 - x1) div 4, Height = y2 - y1 (x2, y2 exclusive, both mod 256); copies the
// rectangle into the memory at bitmap.Pixels, which the caller provides. Leaves the Graphics
// Controller index at Read Map Select.
void GetBitmap(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
               Bitmap& bitmap);

void PutBitmap(std::uint16_t x, std::uint16_t y, const Bitmap& bitmap);
void PutBitmapTransparent(std::uint16_t x, std::uint16_t y, const Bitmap& bitmap);
void PutBitmapClipX(std::int16_t x, std::uint16_t y, const Bitmap& bitmap);
void PutBitmapClipXTransparent(std::int16_t x, std::uint16_t y, const Bitmap& bitmap);
void PutBitmapClipY(std::uint16_t x, std::int16_t y, const Bitmap& bitmap);
void PutBitmapClipYTransparent(std::uint16_t x, std::int16_t y, const Bitmap& bitmap);
void PutBitmapClipXY(std::int16_t x, std::int16_t y, const Bitmap& bitmap);
void PutBitmapClipXYTransparent(std::int16_t x, std::int16_t y, const Bitmap& bitmap);
