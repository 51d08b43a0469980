// blockscroll: draws a pattern into a hidden page, lets four strips of it rise into the shown
// page with rectangle copies, waits for a key, then scrolls the shown page up one row a frame
// with copies inside the page, and ends by itself.
#include <cstdint>

#include "graphics/copies.h"
#include "graphics/drawing.h"
#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/screen_state.h"
#include "host/main.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"

namespace {

struct Strip {
  std::uint16_t x1, x2, dx;
};

// The source's left edge of strips 2 to 4 lies at x mod 4 = 3; the copy keeps that, so each
// lands one column right of where dx points.
constexpr Strip kStrips[] = {{0, 85, 0}, {79, 165, 80}, {159, 245, 160}, {239, 320, 240}};

void Body() {
  std::uint16_t x = 0, y = 0;

  SetModeX(320, 200);
  SetActivePage(1);
  for (x = 0; x <= 319; ++x)
    for (y = 0; y <= 198; ++y) PutPixel(x, y, static_cast<std::uint8_t>((x ^ y) % 256));

  for (const Strip& s : kStrips)
    for (y = 199;; --y) {
      CopyRect(s.x1, 0, s.x2, static_cast<std::uint16_t>(200 - y), s.dx, y, 1, 0, 320, 320);
      if (y == 0) break;
    }

  rt::ReadKey();
  SetActivePage(0);
  for (y = 199; y >= 1; --y) {
    WaitRetrace();
    CopyRectInPage(0, 1, 316, y, 0, 0);
  }
  SetTextMode();
}

const rt::ProgramInfo kProgram{
    .name = "BLOCKSCROLL",
    .summary =
        "Lets strips of a pattern rise with block copies, waits for a key, then scrolls "
        "the screen up",
    .usage = "",
    .units = {rt::ConsoleInit, GraphicsInit},
    .body = Body,
};

const host::ProgramGuide kGuide{
    .keys = "1.5:space",
    .keysSaid =
        "the strips rise, a key at 1.5 s starts the scroll, which ends the program "
        "by itself 199 frames (2.8 s) later",
    .pictureAt = "2.5",
    .shows =
        "Four strips of the pattern rising from the bottom, then the whole picture scrolling up.",
    .keysTaken = "any key starts the scroll; ends by itself",
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
