// scroll640: hardware scrolling over a 640x400 logical screen. The visible window moves
// diagonally and bounces off the edges, one step a frame; "+" and "-" change the speed, Esc ends.
#include <cstdint>

#include "graphics/drawing.h"
#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/screen_state.h"
#include "host/main.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"

namespace {

constexpr char kEsc = 27;

void Body() {
  char key = 0;
  std::uint8_t speed = 0;
  std::int16_t x = 0, y = 0;
  bool rightwards = false, downwards = false;

  SetModeX(640, 400);
  // The xor can exceed a byte, so the pattern repeats every 256 values: column 639 in row 0 gives
  // 639, stored as 127.
  for (std::uint16_t px = 0; px <= 639; ++px)
    for (std::uint16_t py = 0; py <= 399; ++py)
      PutPixel(px, py, static_cast<std::uint8_t>((px ^ py) % 256));

  speed = 1;
  x = 0;
  rightwards = true;
  y = 0;
  downwards = true;
  // `key` keeps the last key read, and any value but Esc lets the loop go on.
  while (key != kEsc) {
    // Steps first, then turns round at an edge, then clamps. At speed 5, moving left from x = 3
    // gives -2; the direction flips, x becomes 0, and the next frame shows 5.
    x = static_cast<std::int16_t>(rightwards ? x + speed : x - speed);
    y = static_cast<std::int16_t>(downwards ? y + speed : y - speed);
    // Signed position against the unsigned maxima, as the original comparisons work.
    if (x <= 0 || x >= static_cast<std::int32_t>(MaxScrollX)) rightwards = !rightwards;
    if (y <= 0 || y >= static_cast<std::int32_t>(MaxScrollY)) downwards = !downwards;
    // Needed before the unsigned cast below, where -2 would become 65534.
    if (x < 0) x = 0;
    if (x > static_cast<std::int32_t>(MaxScrollX)) x = static_cast<std::int16_t>(MaxScrollX);
    if (y < 0) y = 0;
    if (y > static_cast<std::int32_t>(MaxScrollY)) y = static_cast<std::int16_t>(MaxScrollY);
    SetDisplayStart(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 0);
    if (rt::KeyPressed()) {
      key = rt::ReadKey();
      // A zero announces an extended key, whose second code follows; reading it here keeps it from
      // turning up as a key of its own next frame.
      if (key == 0) key = rt::ReadKey();
      // Speed stays within 0 to 10, and at 0 the window stands still while keys are still read.
      if (key == '+' && speed < 10) ++speed;
      if (key == '-' && speed > 0) --speed;
    }
  }
  SetTextMode();
}

const rt::ProgramInfo kProgram{
    .name = "SCROLL640",
    .summary = "Scrolls the visible window over a 640x400 screen; + and - set the speed, Esc ends",
    .usage = "",
    .units = {rt::ConsoleInit, GraphicsInit},
    .body = Body,
};

const host::ProgramGuide kGuide{
    .keys = "1:plus,3:esc",
    .keysSaid = "+ at 1 s speeds the scroll up, Esc at 3 s ends it",
    .pictureAt = "2",
    .shows =
        "An x-xor-y pattern over a 640×400 screen, scrolling diagonally and bouncing off the "
        "edges.",
    .keysTaken = "+ and -: speed; Esc ends",
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
