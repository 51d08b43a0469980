#include "graphics/bitmaps.h"

#include <algorithm>

#include "graphics/screen_state.h"
#include "graphics/vga_registers.h"

namespace {

// The bytes of each bitmap row that land inside the clip rectangle, for the blocks before the
// plane wrap (carry 0) and for those after it (carry 1), which lie one column further right.
struct Span {
  int first = 0;  // first byte of the row drawn
  int end = 0;    // one past the last; end <= first: nothing
};

// What of the bitmap goes where, worked out once per put.
struct Placement {
  std::uint16_t rowStart = 0;  // video offset of the first drawn row at column 0
  int column = 0;              // screen column of bitmap byte 0 in the blocks before the wrap
  int firstRow = 0;            // first bitmap row drawn
  unsigned rows = 0;           // rows drawn per block
  unsigned shift = 0;          // x mod 4: block p goes to plane (shift + p) mod 4
  Span span[2];                // indexed by the carry
};

enum class Clip { kNone, kX, kY, kXY };

bool ClipsX(Clip c) {
  return c == Clip::kX || c == Clip::kXY;
}
bool ClipsY(Clip c) {
  return c == Clip::kY || c == Clip::kXY;
}

// Bytes first..end-1 of a row whose byte 0 lies at `column`, cut to the clip columns.
Span ClipSpan(int column, int width) {
  return {std::max(0, LeftClip - column), std::min(width, RightClip - column)};
}

// False when the clip rectangle hides the bitmap: then nothing is touched. x and y are the
// signed coordinates of the clipped axes, or the unsigned ones of the others. Both edges of a
// clipped axis are tested, also when the bitmap crosses the two at once.
bool Place(int x, int y, const Bitmap& bm, Clip clip, Placement& out) {
  const int w = bm.ByteWidth;
  const int h = bm.Height;
  int firstRow = 0, endRow = h;
  if (ClipsY(clip)) {
    firstRow = std::max(0, TopClip - y);
    endRow = std::min(h, BottomClip - y);
    if (endRow <= firstRow) return false;
  }
  // Column and plane from the low bits, also for negative x (column rounds down).
  const int column = x >> 2;
  out.shift = static_cast<unsigned>(x & 3);
  out.span[0] = {0, w};
  out.span[1] = out.shift == 0 ? Span{} : Span{0, w};
  if (ClipsX(clip)) {
    out.span[0] = ClipSpan(column, w);
    // Without a shift no block comes after the wrap.
    out.span[1] = out.shift == 0 ? Span{} : ClipSpan(column + 1, w);
  }
  if (out.span[0].end <= out.span[0].first && out.span[1].end <= out.span[1].first) return false;
  out.column = column;
  out.firstRow = firstRow;
  out.rows = static_cast<unsigned>(endRow - firstRow);
  out.rowStart =
      static_cast<std::uint16_t>(ActualPageOffset + (y + firstRow) * ScrnLogicalByteWidth);
  return true;
}

void CopyRows(std::uint16_t screen, const std::uint8_t* source, unsigned rows, unsigned bytes,
              unsigned pitch, bool transparent) {
  for (unsigned row = 0; row < rows; ++row) {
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
  const std::uint32_t skippedRows = static_cast<std::uint32_t>(p.firstRow) * bm.ByteWidth;
  rt::OutPort(vga::kSequencerIndex, vga::kSeqMapMask);
  for (unsigned b = 0; b < 4; ++b) {
    vga::SetMapMaskData(static_cast<std::uint8_t>(1u << ((p.shift + b) & 3)));
    // The blocks after the plane wrap lie one column further right.
    const int carry = p.shift + b > 3 ? 1 : 0;
    const Span& span = p.span[carry];
    if (span.end <= span.first) continue;
    auto screen = static_cast<std::uint16_t>(p.rowStart + p.column + carry + span.first);
    CopyRows(screen, bm.Pixels + b * block + skippedRows + static_cast<unsigned>(span.first),
             p.rows, static_cast<unsigned>(span.end - span.first), bm.ByteWidth, transparent);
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
