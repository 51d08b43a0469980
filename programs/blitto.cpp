// BLITTO: the picture of BLITTO.DAT moved across the edges of the clip rectangle, first drawn
// straight onto the visible page with the opaque clipped puts, then double-buffered with the
// transparent ones over a background. Each of the six runs lasts until a key.
#include <cstdint>
#include <string>

#include "graphics/bitmaps.h"
#include "graphics/copies.h"
#include "graphics/drawing.h"
#include "graphics/image_files.h"
#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/palette.h"
#include "graphics/screen_state.h"
#include "graphics/text.h"
#include "host/main.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"

namespace {

constexpr const char* kDataFile = "BLITTO.DAT";
constexpr std::uint32_t kBitmapOffset = 0;
constexpr std::uint32_t kPaletteOffset = 5476;

constexpr std::uint8_t kBackground = 200;  // also the status text
constexpr std::uint8_t kBackgroundPage = 3;
constexpr std::int16_t kStartX = -120;
constexpr std::int16_t kStartY = -100;
constexpr std::int16_t kFixedX = 120;
constexpr std::int16_t kFixedY = 25;

Bitmap bmp;
std::uint8_t* pal = nullptr;

enum class Axis { kX, kY, kXY };

struct Position {
  std::int16_t x;
  std::int16_t y;
};

Position Start(Axis axis) {
  return {axis == Axis::kY ? kFixedX : kStartX, axis == Axis::kX ? kFixedY : kStartY};
}

void Advance(Axis axis, Position& p) {
  if (axis != Axis::kY) {
    ++p.x;
    if (p.x > 320) p.x = kStartX;
  }
  if (axis != Axis::kX) {
    ++p.y;
    if (p.y > 200) p.y = kStartY;
  }
}

std::string Status(const Position& p) {
  return "X=" + rt::IntToStr(p.x, 4) + ",  Y=" + rt::IntToStr(p.y, 4);
}

void Put(Axis axis, const Position& p, bool transparent) {
  switch (axis) {
    case Axis::kX:
      transparent ? PutBitmapClipXTransparent(p.x, static_cast<std::uint16_t>(p.y), bmp)
                  : PutBitmapClipX(p.x, static_cast<std::uint16_t>(p.y), bmp);
      break;
    case Axis::kY:
      transparent ? PutBitmapClipYTransparent(static_cast<std::uint16_t>(p.x), p.y, bmp)
                  : PutBitmapClipY(static_cast<std::uint16_t>(p.x), p.y, bmp);
      break;
    case Axis::kXY:
      transparent ? PutBitmapClipXYTransparent(p.x, p.y, bmp) : PutBitmapClipXY(p.x, p.y, bmp);
      break;
  }
}

void ClearStatusLine() {
  FillRect(110, 192, 240, 199, 0);
}

// Straight onto the visible page 0: what the picture's edges do not cover again stays behind.
void OpaqueRun(Axis axis) {
  if (axis == Axis::kXY) SetActivePage(0);
  Position p = Start(axis);
  while (!rt::KeyPressed()) {
    WaitRetrace();
    ClearStatusLine();
    Put(axis, p, false);
    DrawText(110, 192, Status(p), kBackground);
    Advance(axis, p);
  }
  rt::ReadKey();
  ClearActivePage();
}

// Pages 0 and 1 in turn, each frame a fresh copy of the background.
void TransparentRun(Axis axis) {
  std::uint8_t page = 0;
  Position p = Start(axis);
  while (!rt::KeyPressed()) {
    page = static_cast<std::uint8_t>(1 - page);
    CopyPage(kBackgroundPage, page);
    SetActivePage(page);
    ClearStatusLine();
    Put(axis, p, true);
    DrawText(110, 192, Status(p), kBackground);
    SetDisplayStart(0, 0, page);
    Advance(axis, p);
  }
  rt::ReadKey();
  SetDisplayStart(0, 0, 0);
  SetActivePage(0);
}

// Colour 200 closes in from both sides of page 0, 2 pixels a frame each.
void Curtain() {
  std::int16_t a = 1, b = 319;
  while (a < b) {
    WaitRetrace();
    a = static_cast<std::int16_t>(a + 2);
    b = static_cast<std::int16_t>(b - 2);
    FillRect(0, 10, static_cast<std::uint16_t>(a), 190, kBackground);
    FillRect(static_cast<std::uint16_t>(b), 10, 319, 190, kBackground);
  }
}

const char* LoadFailure(std::uint8_t code) {
  switch (code) {
    case kLoadNoMemory:
      return "not enough memory";
    case kLoadNoFile:
      return "the file is missing or does not reach the record";
    default:
      return "the compressed picture is damaged";
  }
}

// A failed load must not look like success: back to text mode, say why, exit code 1.
void FailLoad(const char* what, std::uint32_t offset, std::uint8_t code) {
  SetTextMode();
  rt::WriteLn(std::string("BLITTO: cannot load the ") + what + " from " + kDataFile +
              " at offset " + rt::IntToStr(offset) + ": " + LoadFailure(code) + ".");
  rt::Halt(1);
}

void Body() {
  SetModeX(320, 200);
  if (std::uint8_t r = LoadPalette(kDataFile, kPaletteOffset, pal); r != kLoadOk)
    FailLoad("palette", kPaletteOffset, r);
  if (std::uint8_t r = LoadBitmap(kDataFile, kBitmapOffset, bmp); r != kLoadOk)
    FailLoad("picture", kBitmapOffset, r);
  SetPalette(0, 255, pal);
  SetActivePage(kBackgroundPage);
  FillRect(0, 10, 320, 190, kBackground);
  SetClipRect(0, 10, 80, 190);
  SetActivePage(0);

  OpaqueRun(Axis::kX);
  OpaqueRun(Axis::kY);
  OpaqueRun(Axis::kXY);
  Curtain();
  TransparentRun(Axis::kX);
  TransparentRun(Axis::kY);
  TransparentRun(Axis::kXY);
  SetTextMode();
}

const rt::ProgramInfo kProgram{
    .name = "BLITTO",
    .summary =
        "Bitmap test: the picture of BLITTO.DAT (in the DOS current directory) across "
        "the clip edges, six runs, a key for each next",
    .usage = "",
    .units = {rt::ConsoleInit, GraphicsInit},
    .body = Body,
};

const host::ProgramGuide kGuide{
    .dir = "../assets",
    .keys = "1:space,2:space,3:space,6:space,8:space,10:space",
    .keysSaid =
        "BLITTO.DAT from the DOS current directory; a key ends each of the six runs (the "
        "fourth starts after the curtain closes)",
    .pictureAt = "5",
    .shows = "The picture of BLITTO.DAT moved across the edges of a clip rectangle, six runs.",
    .keysTaken = "a key ends each run",
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
