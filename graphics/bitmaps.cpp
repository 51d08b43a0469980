#include "graphics/bitmaps.h"

#include "graphics/screen_state.h"
#include "graphics/vga_registers.h"

namespace {

// What of the bitmap goes where, worked out once per put.
struct Placement {
  std::uint16_t screen = 0;  // video offset of the first byte of block 0
  std::uint32_t source = 0;  // offset of that byte in each block
  unsigned rows = 0;         // rows copied per block
  unsigned bytes = 0;        // bytes copied per row, before the plane wrap
  unsigned shift = 0;        // x mod 4: block p goes to plane (shift + p) mod 4
  int wrap = 0;              // after the wrap: 0 moves on a column, +1 left cut, -1 right cut
};

enum class Clip { kNone, kX, kY, kXY };

bool ClipsX(Clip c) {
  return c == Clip::kX || c == Clip::kXY;
}
bool ClipsY(Clip c) {
  return c == Clip::kY || c == Clip::kXY;
}

// False when the clip rectangle hides the bitmap: then nothing is touched. x and y are the
// signed coordinates of the clipped axes, or the unsigned ones of the others.
bool Place(int x, int y, const Bitmap& bm, Clip clip, Placement& out) {
  const int w = bm.ByteWidth;
  const int h = bm.Height;
  int skipRows = 0;
  unsigned rows = static_cast<unsigned>(h);
  if (ClipsY(clip)) {
    int above = TopClip - y;
    if (above > 0) {
      if (above >= h) return false;
      skipRows = above;
      rows = static_cast<unsigned>(h - above);
      y = TopClip;
    } else {
      int room = BottomClip - y;
      if (room <= 0) return false;
      if (room < h) rows = static_cast<unsigned>(room);
    }
  }

  // Column and plane from the low bits, also for negative x (column rounds down).
  int column = x >> 2;
  out.shift = static_cast<unsigned>(x & 3);
  int skipBytes = 0;
  out.bytes = static_cast<unsigned>(w);
  out.wrap = 0;
  if (ClipsX(clip)) {
    int left = LeftClip - column;
    if (left > 0) {
      if (left >= w) return false;
      skipBytes = left;
      out.bytes = static_cast<unsigned>(w - left);
      column = LeftClip;
      out.wrap = +1;
    } else {
      int room = RightClip - column;
      if (room <= 0) return false;
      if (room <= w) {
        out.bytes = static_cast<unsigned>(room);
        out.wrap = -1;
      }
    }
  }
  out.rows = rows;
  out.source = static_cast<std::uint32_t>(skipRows * w + skipBytes);
  out.screen = static_cast<std::uint16_t>(ActualPageOffset + y * ScrnLogicalByteWidth + column);
  return true;
}

void CopyRows(std::uint16_t screen, const std::uint8_t* source, const Placement& p, unsigned bytes,
              unsigned pitch, bool transparent) {
  for (unsigned row = 0; row < p.rows; ++row) {
    std::uint16_t d = screen;
    const std::uint8_t* s = source;
    if (transparent) {
      for (unsigned i = 0; i < bytes; ++i, d = static_cast<std::uint16_t>(d + 1))
        if (s[i] != 0) rt::VideoWrite(d, s[i]);
    } else {
      unsigned i = 0;
      for (; i + 2 <= bytes; i += 2, d = static_cast<std::uint16_t>(d + 2))
        rt::VideoWriteW(d, static_cast<std::uint16_t>(s[i] | s[i + 1] << 8));
      if (i < bytes) rt::VideoWrite(d, s[i]);
    }
    screen = static_cast<std::uint16_t>(screen + ScrnLogicalByteWidth);
    source += pitch;
  }
}

void Put(int x, int y, const Bitmap& bm, Clip clip, bool transparent) {
  Placement p;
  if (!Place(x, y, bm, clip, p)) return;
  const std::uint32_t block = std::uint32_t{bm.ByteWidth} * bm.Height;
  std::uint16_t screen = p.screen;
  std::uint32_t source = p.source;
  unsigned bytes = p.bytes;
  rt::OutPort(vga::kSequencerIndex, vga::kSeqMapMask);
  for (unsigned b = 0; b < 4; ++b) {
    vga::SetMapMaskData(static_cast<std::uint8_t>(1u << ((p.shift + b) & 3)));
    CopyRows(screen, bm.Pixels + b * block + source, p, bytes, bm.ByteWidth, transparent);
    if (p.shift + b == 3) {
      // The plane number wraps to 0: the blocks that follow lie one column further right.
      if (p.wrap == 0) {
        screen = static_cast<std::uint16_t>(screen + 1);
      } else if (p.wrap > 0) {
        source -= 1;
        bytes += 1;
      } else {
        screen = static_cast<std::uint16_t>(screen + 1);
        bytes -= 1;
      }
    }
  }
}

}  // namespace

void GetBitmap(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
               Bitmap& bitmap) {
  bitmap.ByteWidth = static_cast<std::uint8_t>((x2 - x1) / 4);
  bitmap.Height = static_cast<std::uint8_t>(y2 - y1);
  const unsigned w = bitmap.ByteWidth;
  const unsigned h = bitmap.Height;
  auto screen = static_cast<std::uint16_t>(ActualPageOffset + y1 * ScrnLogicalByteWidth + x1 / 4);
  unsigned shift = x1 % 4;
  std::uint8_t* dest = bitmap.Pixels;
  rt::OutPort(vga::kGraphicsIndex, vga::kGcReadMapSelect);
  for (unsigned b = 0; b < 4; ++b) {
    rt::OutPort(vga::kGraphicsData, static_cast<std::uint8_t>((shift + b) & 3));
    std::uint16_t rowStart = screen;
    for (unsigned row = 0; row < h; ++row) {
      for (unsigned i = 0; i < w; ++i)
        *dest++ = rt::VideoRead(static_cast<std::uint16_t>(rowStart + i));
      rowStart = static_cast<std::uint16_t>(rowStart + ScrnLogicalByteWidth);
    }
    if (shift + b == 3) screen = static_cast<std::uint16_t>(screen + 1);
  }
}

void PutBitmap(std::uint16_t x, std::uint16_t y, const Bitmap& bitmap) {
  Put(x, y, bitmap, Clip::kNone, false);
}
void PutBitmapTransparent(std::uint16_t x, std::uint16_t y, const Bitmap& bitmap) {
  Put(x, y, bitmap, Clip::kNone, true);
}
void PutBitmapClipX(std::int16_t x, std::uint16_t y, const Bitmap& bitmap) {
  Put(x, y, bitmap, Clip::kX, false);
}
void PutBitmapClipXTransparent(std::int16_t x, std::uint16_t y, const Bitmap& bitmap) {
  Put(x, y, bitmap, Clip::kX, true);
}
void PutBitmapClipY(std::uint16_t x, std::int16_t y, const Bitmap& bitmap) {
  Put(x, y, bitmap, Clip::kY, false);
}
void PutBitmapClipYTransparent(std::uint16_t x, std::int16_t y, const Bitmap& bitmap) {
  Put(x, y, bitmap, Clip::kY, true);
}
void PutBitmapClipXY(std::int16_t x, std::int16_t y, const Bitmap& bitmap) {
  Put(x, y, bitmap, Clip::kXY, false);
}
void PutBitmapClipXYTransparent(std::int16_t x, std::int16_t y, const Bitmap& bitmap) {
  Put(x, y, bitmap, Clip::kXY, true);
}
