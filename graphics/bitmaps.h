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

// A bitmap in system memory, as GetBitmap and LoadBitmap make it and the puts draw it.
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

// Draws the bitmap with its top-left pixel at (x, y) of the active page, unclipped.
void PutBitmap(std::uint16_t x, std::uint16_t y, const Bitmap& bitmap);
// PutBitmap leaving out colour 0.
void PutBitmapTransparent(std::uint16_t x, std::uint16_t y, const Bitmap& bitmap);
// Clipped left and right to the clip rectangle (x may be negative).
void PutBitmapClipX(std::int16_t x, std::uint16_t y, const Bitmap& bitmap);
// PutBitmapClipX leaving out colour 0.
void PutBitmapClipXTransparent(std::int16_t x, std::uint16_t y, const Bitmap& bitmap);
// Clipped at the top and bottom to the clip rectangle (y may be negative).
void PutBitmapClipY(std::uint16_t x, std::int16_t y, const Bitmap& bitmap);
// PutBitmapClipY leaving out colour 0.
void PutBitmapClipYTransparent(std::uint16_t x, std::int16_t y, const Bitmap& bitmap);
// Clipped on all four edges to the clip rectangle.
void PutBitmapClipXY(std::int16_t x, std::int16_t y, const Bitmap& bitmap);
// PutBitmapClipXY leaving out colour 0.
void PutBitmapClipXYTransparent(std::int16_t x, std::int16_t y, const Bitmap& bitmap);
